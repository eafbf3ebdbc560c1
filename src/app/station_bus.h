#pragma once
// The station on the session bus: a second front end beside the window, for
// scripts and cron jobs. Bus name and object path "org.tavirel.Station" /
// "/org/tavirel/Station", interface "org.tavirel.Station":
//
//   Start()  Stop()               as the start and stop buttons
//   SetTitle(s title)             the song title, sent at once while on air
//                                 (the title source becomes manual input)
//   Keys() → as                   every settings id ("Section/Key")
//   Get(s id) → v                 a setting (passwords and tokens: denied)
//   Set(s id, v value) → b        a setting, checked as a loaded file is
//   properties State (off-air, connecting, on-air, reconnecting, failed),
//     Reason, ReconnectSeconds, OnAirSeconds, BytesSent, Listeners, Title,
//     Offline (read and write), Servers (av of a{sv}: label, state, reason,
//     reconnectSeconds, bytesSent; one per server while a broadcast goes to
//     several, the General page's first; empty otherwise), Silent (true
//     from the moment dead air on air lasted the set time until sound comes
//     back or a new broadcast begins)
//   signals StateChanged(s state, s reason), SettingChanged(s id, v value),
//     SilenceDetected(i seconds) (the silence lasted that long on air),
//     and org.freedesktop.DBus.Properties.PropertiesChanged
//
// Everything goes through the same model and operations as the window, so
// an open window shows what was done here at once. Main thread.

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>

class TBroadcastCore;
class TStationState;

class TStationBus : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.tavirel.Station")
  Q_PROPERTY(QString State READ State)
  Q_PROPERTY(QString Reason READ Reason)
  Q_PROPERTY(int ReconnectSeconds READ ReconnectSeconds)
  Q_PROPERTY(qlonglong OnAirSeconds READ OnAirSeconds)
  Q_PROPERTY(qlonglong BytesSent READ BytesSent)
  Q_PROPERTY(int Listeners READ Listeners)
  Q_PROPERTY(QString Title READ Title)
  Q_PROPERTY(bool Offline READ Offline WRITE SetOffline)
  Q_PROPERTY(QVariantList Servers READ Servers)
  Q_PROPERTY(bool Silent READ Silent)

 public:
  static constexpr char kService[] = "org.tavirel.Station";
  static constexpr char kPath[] = "/org/tavirel/Station";
  static constexpr char kInterface[] = "org.tavirel.Station";

  TStationBus(TBroadcastCore& core, TStationState& state, QDBusConnection bus, QObject* parent = nullptr);
  ~TStationBus() override;
  // Registers the object and the bus name; false with Error() when the bus
  // is missing or the name is taken (another instance runs).
  bool Register();
  QString Error() const { return FError; }

  QString State() const;
  QString Reason() const;
  int ReconnectSeconds() const;
  qlonglong OnAirSeconds() const;
  qlonglong BytesSent() const;
  int Listeners() const;
  QString Title() const;
  bool Offline() const;
  void SetOffline(bool on);
  QVariantList Servers() const;
  bool Silent() const;

 public slots:
  void Start();
  void Stop();
  void SetTitle(const QString& title);
  QStringList Keys() const;
  QDBusVariant Get(const QString& id);
  bool Set(const QString& id, const QDBusVariant& value);

 signals:
  void StateChanged(const QString& state, const QString& reason);
  void SettingChanged(const QString& id, const QDBusVariant& value);
  void SilenceDetected(int seconds);

 private:
  void AnnounceProperties(const QStringList& names);

  TBroadcastCore& FCore;
  TStationState& FState;
  QDBusConnection FBus;
  bool FRegistered = false;
  QString FError;
  qlonglong FSentAtStart = 0;
};
