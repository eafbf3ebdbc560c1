/*
 * Starts a dbus-daemon child in the constructor, listening on a socket in the temporary directory,
 * and in the destructor terminates it, killing it if it has not finished within 3 s.
 */
#include "support/private_bus.h"

#include "support/test_env.h"

PrivateBus::PrivateBus() {
  FAddress = QStringLiteral("unix:path=") + FDir.filePath(QStringLiteral("bus"));
  FDaemon.setProgram(testenv::FindProgram(QStringLiteral("dbus-daemon")));
  FDaemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--nopidfile"), QStringLiteral("--address=") + FAddress,
                        QStringLiteral("--print-address=1")});
  FDaemon.start();
  // The constructor reports no failure; Running() tells whether the daemon came up.
  FDaemon.waitForReadyRead(5000);  // prints its address once it listens
}

PrivateBus::~PrivateBus() {
  FDaemon.terminate();
  if (!FDaemon.waitForFinished(3000)) FDaemon.kill();
  FDaemon.waitForFinished(3000);
}
