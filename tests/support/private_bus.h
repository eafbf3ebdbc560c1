#pragma once
// A private D-Bus session bus for one test: a dbus-daemon child on a socket in
// a temporary folder, stopped by its process id when this object goes.
//
//   PrivateBus bus;
//   QDBusConnection c = QDBusConnection::connectToBus(bus.Address(), "test");

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class PrivateBus {
 public:
  PrivateBus();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  bool Running() const { return FDaemon.state() == QProcess::Running; }
  // "unix:path=…/bus"
  QString Address() const { return FAddress; }

 private:
  QTemporaryDir FDir;
  QString FAddress;
  QProcess FDaemon;
};
