/*
 * Keeps one entry per player on the bus, keyed by unique connection name. Players enter through
 * NameOwnerChanged or a startup ListNames and GetNameOwner pass. Their status and metadata come
 * from a GetAll per player and from PropertiesChanged. Recompute then picks the playing player
 * that started most recently and emits Changed only when its title or artist differ from the last
 * ones. Every reply is handled in a callback on this object, and each pending-call watcher deletes
 * itself later.
 */
#include "net/mpris_watcher.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {
const QString kPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerIface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kPropsIface = QStringLiteral("org.freedesktop.DBus.Properties");

// Values nested in a{sv} arrive either already converted or as raw arguments.
QVariantMap AsMap(const QVariant& v) {
  // Arguments that were not yet demarshalled arrive as a QDBusArgument and need qdbus_cast;
  // anything else goes through toMap.
  if (v.canConvert<QDBusArgument>()) return qdbus_cast<QVariantMap>(v.value<QDBusArgument>());
  return v.toMap();
}

// Strips one QDBusVariant layer; a value without one is returned unchanged.
QVariant Unwrap(const QVariant& v) {
  if (v.canConvert<QDBusVariant>()) return v.value<QDBusVariant>().variant();
  return v;
}

QStringList AsStringList(const QVariant& raw) {
  const QVariant v = Unwrap(raw);
  if (v.canConvert<QDBusArgument>()) return qdbus_cast<QStringList>(v.value<QDBusArgument>());
  // A lone string is taken as a one-element list rather than dropped.
  if (v.typeId() == QMetaType::QString) return {v.toString()};
  return v.toStringList();
}
}  // namespace

TMprisWatcher::TMprisWatcher(QDBusConnection bus, QObject* parent) : QObject(parent), FBus(std::move(bus)) {
  // On a disconnected bus nothing is subscribed or asked, so both names stay empty.
  if (!FBus.isConnected()) return;
  FBus.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
               QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
               SLOT(OnNameOwnerChanged(QString, QString, QString)));
  // An empty service matches PropertiesChanged from any sender at the MPRIS path;
  // OnPropertiesChanged filters by interface and by known sender.
  FBus.connect(QString(), kPath, kPropsIface, QStringLiteral("PropertiesChanged"), this,
               SLOT(OnPropertiesChanged(QDBusMessage)));

  // Players already running: list the names, then ask each for its owner.
  auto* list = new QDBusPendingCallWatcher(
      FBus.asyncCall(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                    QStringLiteral("/org/freedesktop/DBus"),
                                                    QStringLiteral("org.freedesktop.DBus"),
                                                    QStringLiteral("ListNames"))),
      this);
  connect(list, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
    call->deleteLater();
    const QDBusPendingReply<QStringList> names = *call;
    // A failed listing only skips players that were already running; later ones still arrive
    // through NameOwnerChanged.
    if (names.isError()) return;
    for (const QString& name : names.value()) {
      if (!name.startsWith(kPrefix)) continue;
      QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                        QStringLiteral("/org/freedesktop/DBus"),
                                                        QStringLiteral("org.freedesktop.DBus"),
                                                        QStringLiteral("GetNameOwner"));
      ask << name;
      auto* owner = new QDBusPendingCallWatcher(FBus.asyncCall(ask), this);
      // The name is captured by value so each owner reply knows which well-known name it answers,
      // whatever order replies come in.
      connect(owner, &QDBusPendingCallWatcher::finished, this, [this, name](QDBusPendingCallWatcher* c) {
        c->deleteLater();
        const QDBusPendingReply<QString> reply = *c;
        if (!reply.isError()) AddPlayer(name, reply.value());
      });
    }
  });
}

void TMprisWatcher::OnNameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner) {
  if (!name.startsWith(kPrefix)) return;
  // A name handed to a new owner is removed under the old unique name and added under the new one.
  if (!oldOwner.isEmpty()) FPlayers.remove(oldOwner);
  if (!newOwner.isEmpty()) AddPlayer(name, newOwner);
  Recompute();
}

void TMprisWatcher::AddPlayer(const QString& name, const QString& owner) {
  // An empty owner means the name has no connection, so nothing is added.
  if (owner.isEmpty()) return;
  // The entry exists before its properties arrive, with an empty status, so it cannot be chosen as
  // playing yet.
  FPlayers[owner].wellKnownName = name;
  QDBusMessage getAll = QDBusMessage::createMethodCall(name, kPath, kPropsIface, QStringLiteral("GetAll"));
  getAll << kPlayerIface;
  auto* call = new QDBusPendingCallWatcher(FBus.asyncCall(getAll), this);
  connect(call, &QDBusPendingCallWatcher::finished, this, [this, owner](QDBusPendingCallWatcher* c) {
    c->deleteLater();
    const QDBusPendingReply<QVariantMap> reply = *c;
    // The player may have vanished before GetAll answered; without this check operator[] in
    // ApplyProperties would re-create it.
    if (!reply.isError() && FPlayers.contains(owner)) ApplyProperties(owner, reply.value());
  });
}

void TMprisWatcher::OnPropertiesChanged(const QDBusMessage& message) {
  const QList<QVariant> args = message.arguments();
  // Only the interface name and the changed-properties map are read; the invalidated list in a
  // third argument is ignored.
  if (args.size() < 2 || args[0].toString() != kPlayerIface) return;
  // The sender's unique name is the FPlayers key, so signals from unknown senders are dropped.
  if (!FPlayers.contains(message.service())) return;
  ApplyProperties(message.service(), AsMap(args[1]));
}

void TMprisWatcher::ApplyProperties(const QString& owner, const QVariantMap& properties) {
  TPlayer& player = FPlayers[owner];
  if (properties.contains(QStringLiteral("PlaybackStatus"))) {
    const QString status = Unwrap(properties.value(QStringLiteral("PlaybackStatus"))).toString();
    // The order only advances on a change into Playing: A plays (1), B plays (2) and wins; if B
    // pauses, A wins; when B resumes it gets 3.
    if (status == QLatin1String("Playing") && player.status != status) player.playingSince = ++FPlayOrder;
    player.status = status;
  }
  if (properties.contains(QStringLiteral("Metadata"))) {
    // Metadata is a variant holding the a{sv} map, so it is unwrapped before conversion.
    const QVariantMap meta = AsMap(Unwrap(properties.value(QStringLiteral("Metadata"))));
    player.title = Unwrap(meta.value(QStringLiteral("xesam:title"))).toString();
    // Several artists are joined, so ["A", "B"] becomes "A, B"; a missing field gives an empty
    // artist.
    player.artist = AsStringList(meta.value(QStringLiteral("xesam:artist"))).join(QStringLiteral(", "));
  }
  Recompute();
}

void TMprisWatcher::Recompute() {
  const TPlayer* playing = nullptr;
  for (const TPlayer& p : FPlayers)
    if (p.status == QLatin1String("Playing") && (!playing || p.playingSince > playing->playingSince))
      playing = &p;
  const QString name = playing ? playing->title : QString();
  const QString artist = playing ? playing->artist : QString();
  // Recompute runs after every update, but listeners only hear of real changes.
  if (name == FName && artist == FArtist) return;
  FName = name;
  FArtist = artist;
  emit Changed();
}
