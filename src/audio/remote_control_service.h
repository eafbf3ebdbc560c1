#pragma once
// The remote-control receiver on D-Bus: other programs call
//   CopyData(u command, ay data) → x result
// on the bus name "org.tavirel.TavirelReceiver", object "/TavirelReceiver",
// interface "org.tavirel.TavirelReceiver", with the commands of
// TRemoteCommands; a command whose data is malformed gets an error reply
// (org.freedesktop.DBus.Error.InvalidArgs). When the open file ends and a
// callback handle is registered, the signal SongEnd(u handle) is sent.
// Main thread.

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>

class TRemoteCommands;

class TRemoteControlService : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.tavirel.TavirelReceiver")
 public:
  static constexpr char kService[] = "org.tavirel.TavirelReceiver";
  static constexpr char kPath[] = "/TavirelReceiver";

  TRemoteControlService(TRemoteCommands& commands, QDBusConnection bus, QObject* parent = nullptr);
  ~TRemoteControlService() override;
  // Registers the object and the bus name; false with Error() when taken.
  bool Register();
  QString Error() const { return FError; }

 public slots:
  qlonglong CopyData(uint command, const QByteArray& data);

 signals:
  void SongEnd(uint handle);

 private:
  TRemoteCommands& FCommands;
  QDBusConnection FBus;
  bool FRegistered = false;
  QString FError;
};
