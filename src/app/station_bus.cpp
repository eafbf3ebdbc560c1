/*
 * Publishes the station over the session bus by relaying the broadcast core, station state and
 * settings model. The constructor connects their signals to this object's bus signals and to
 * PropertiesChanged announcements. Register must succeed before any announcement goes out, because
 * AnnounceProperties checks FRegistered. Property getters read live values from the core and state
 * on every call, so nothing is cached except FSentAtStart. Get and Set pass through the model's
 * type checks and send a bus error reply only when the call came over D-Bus.
 */
#include "app/station_bus.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDateTime>

#include "app/broadcast_core.h"
#include "app/on_air_control.h"
#include "app/server_set.h"
#include "app/silence_guard.h"
#include "app/station_model.h"
#include "app/station_state.h"
#include "app/status_timers.h"
#include "community/listener_monitor.h"
#include "net/meta_info_composer.h"
#include "net/one_line_title.h"
#include "net/title_service.h"

namespace {

// Passwords and tokens can be set from outside but never read back.
bool IsSecret(const TSettingKey& key) {
  // Keys stored as tokens or base64 text count as secret: Get denies them, and SettingChanged
  // carries an empty string in place of their value.
  return key.conversion == TSettingConversion::Token || key.conversion == TSettingConversion::Base64Text;
}

// D-Bus has no date type: dates travel as ISO 8601 text.
QVariant ForBus(const QVariant& value) {
  // Every other type passes through unchanged.
  return value.typeId() == QMetaType::QDateTime ? QVariant(value.toDateTime().toString(Qt::ISODate)) : value;
}

}  // namespace

TStationBus::TStationBus(TBroadcastCore& core, TStationState& state, QDBusConnection bus, QObject* parent)
    : QObject(parent), FCore(core), FState(state), FBus(std::move(bus)) {
  // Each state change does three things: it takes the meter's total while on air, so BytesSent
  // counts from there; it emits StateChanged; and it announces the three state properties.
  connect(&FState, &TStationState::Changed, this, [this] {
    if (FState.Phase() == TStationState::TPhase::OnAir) FSentAtStart = FCore.StatusTimers->Meter.SentAll;
    emit StateChanged(State(), Reason());
    AnnounceProperties(
        {QStringLiteral("State"), QStringLiteral("Reason"), QStringLiteral("ReconnectSeconds")});
  });
  // A key the table does not know (null) has its value sent as is, with dates still turned into
  // text.
  connect(FCore.Model, &TStationModel::Changed, this, [this](const QString& id, const QVariant& value) {
    const TSettingKey* key = FindSettingKey(id);
    emit SettingChanged(id, QDBusVariant(key && IsSecret(*key) ? QVariant(QString()) : ForBus(value)));
  });
  connect(FCore.Titles, &TTitleService::TitleChanged, this,
          [this] { AnnounceProperties({QStringLiteral("Title")}); });
  connect(&FCore, &TBroadcastCore::OfflineModeChanged, this,
          [this] { AnnounceProperties({QStringLiteral("Offline")}); });
  connect(FCore.Servers, &TServerSet::Changed, this, [this] { AnnounceProperties({QStringLiteral("Servers")}); });
  connect(FCore.Silence, &TSilenceGuard::SilentChanged, this,
          [this] { AnnounceProperties({QStringLiteral("Silent")}); });
  // The silence guard's seconds are forwarded unchanged as the bus signal's argument.
  connect(FCore.Silence, &TSilenceGuard::SilenceDetected, this, &TStationBus::SilenceDetected);
}

// Only what a successful Register set up is undone.
TStationBus::~TStationBus() {
  if (!FRegistered) return;
  FBus.unregisterService(kService);
  FBus.unregisterObject(kPath);
}

// The object is registered before the name, so a client that sees the name finds the object.
// FRegistered becomes true only when both steps succeed.
bool TStationBus::Register() {
  if (!FBus.isConnected()) {
    FError = QStringLiteral("セッションバスに接続できません: %1").arg(FBus.lastError().message());
    return false;
  }
  if (!FBus.registerObject(kPath, this,
                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                               QDBusConnection::ExportAllProperties)) {
    FError = QStringLiteral("オブジェクト %1 を登録できません").arg(QString::fromLatin1(kPath));
    return false;
  }
  if (!FBus.registerService(kService)) {
    FError = QStringLiteral("バス名 %1 は別のプログラム（もう一つの Tavirel など）が使っています")
                 .arg(QString::fromLatin1(kService));
    // The object is removed again, so a failed Register leaves nothing exported.
    FBus.unregisterObject(kPath);
    return false;
  }
  FRegistered = true;
  return true;
}

QString TStationBus::State() const { return FState.PhaseName(); }
QString TStationBus::Reason() const { return FState.Reason(); }
int TStationBus::ReconnectSeconds() const { return FState.ReconnectSeconds(); }
qlonglong TStationBus::OnAirSeconds() const { return FState.OnAirSeconds(); }
QVariantList TStationBus::Servers() const {
  QVariantList rows;
  for (const TServerSet::TStatus& s : FCore.Servers->Statuses()) {
    // The byte count is wrapped as qulonglong so the bus carries it as an unsigned 64-bit value.
    rows << QVariant(QVariantMap{{QStringLiteral("label"), s.label},
                                 {QStringLiteral("state"), s.phase},
                                 {QStringLiteral("reason"), s.reason},
                                 {QStringLiteral("reconnectSeconds"), s.countdown},
                                 {QStringLiteral("bytesSent"), QVariant::fromValue<qulonglong>(s.bytesSent)}});
  }
  return rows;
}

bool TStationBus::Silent() const { return FCore.Silence->Silent(); }

// Example: the total was 1000 when the broadcast began, it is 5000 now, and 200 bytes are pending
// this second, so the result is 5000 + 200 - 1000 = 4200. Off air the result is 0.
qlonglong TStationBus::BytesSent() const {
  if (FState.Phase() != TStationState::TPhase::OnAir) return 0;
  const TThroughputMeter& meter = FCore.StatusTimers->Meter;
  return qlonglong(meter.SentAll) + meter.SendSize - FSentAtStart;  // with this second's bytes
}
// Without a monitor the listener count reads 0.
int TStationBus::Listeners() const { return FCore.Monitor ? FCore.Monitor->Value(0) : 0; }
QString TStationBus::Title() const { return FCore.Titles->Title(); }
bool TStationBus::Offline() const { return FCore.OfflineMode(); }
void TStationBus::SetOffline(bool on) { FCore.SetOfflineMode(on); }

void TStationBus::Start() { FCore.Start(); }
void TStationBus::Stop() { FCore.Stop(); }

void TStationBus::SetTitle(const QString& title) {
  // A title typed by hand: the chosen source must not replace it a second later.
  FCore.SetSetting(QStringLiteral("Meta/Source"), static_cast<int>(TMetaSource::Manual));
  FCore.Titles->SetTitle(OneLineTitle(title));
  // Off air the title is only stored. It goes out as metadata when a connection is up.
  if (FCore.OnAir->Connected()) FCore.Titles->SendMeta();
}

QStringList TStationBus::Keys() const {
  QStringList ids;
  for (const TSettingKey& key : SettingKeys()) ids << key.Id();
  return ids;
}

// Unknown and secret ids both return an empty-string variant. Only a D-Bus caller also gets an
// error reply; a direct C++ caller cannot tell the two apart from the result.
QDBusVariant TStationBus::Get(const QString& id) {
  const TSettingKey* key = FindSettingKey(id);
  if (!key) {
    if (calledFromDBus())
      sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such setting: %1").arg(id));
    return QDBusVariant(QString());
  }
  if (IsSecret(*key)) {
    if (calledFromDBus())
      sendErrorReply(QDBusError::AccessDenied, QStringLiteral("%1 cannot be read").arg(id));
    return QDBusVariant(QString());
  }
  return QDBusVariant(ForBus(FCore.Model->Value(id)));
}

// The model decides whether the value fits the key's type. For example, "1" is accepted for an
// integer key and "maybe" is refused for a flag; a refused value leaves the setting unchanged.
bool TStationBus::Set(const QString& id, const QDBusVariant& value) {
  if (!FindSettingKey(id)) {
    if (calledFromDBus())
      sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such setting: %1").arg(id));
    return false;
  }
  if (FCore.Model->SetValue(id, value.variant())) return true;
  if (calledFromDBus())
    sendErrorReply(QDBusError::InvalidArgs,
                   QStringLiteral("%1: the value is not of the setting's type").arg(id));
  return false;
}

// The standard PropertiesChanged signal is built by hand. Each value is read through Qt's property
// system by name, so the names passed in must match the Q_PROPERTY names. The invalidated list is
// always empty.
void TStationBus::AnnounceProperties(const QStringList& names) {
  if (!FRegistered) return;
  QVariantMap changed;
  for (const QString& name : names) changed.insert(name, property(name.toLatin1().constData()));
  QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kPath),
                                                   QStringLiteral("org.freedesktop.DBus.Properties"),
                                                   QStringLiteral("PropertiesChanged"));
  signal << QString::fromLatin1(kInterface) << changed << QStringList();
  FBus.send(signal);
}
