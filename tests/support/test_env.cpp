/*
 * Locates the program and command paths and probes for free loopback ports by actually listening
 * on them.
 */
#include "support/test_env.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>

namespace testenv {

QString ProgramDir() {
  const QByteArray env = qgetenv("TAVIREL_PROGRAM_DIR");
  // The environment variable wins over the compile-time default.
  if (!env.isEmpty()) return QString::fromLocal8Bit(env);
#ifdef TAVIREL_PROGRAM_DIR
  return QStringLiteral(TAVIREL_PROGRAM_DIR);
#else
  return QString();
#endif
}

quint16 FreeLoopbackPort(bool pairFree) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    QTcpServer first;
    if (!first.listen(QHostAddress::LocalHost, 0)) continue;
    const quint16 port = first.serverPort();
    if (!pairFree) return port;
    // Port 65535 has no port + 1, so another try is made.
    if (port == 65535) continue;
    QTcpServer second;
    // The first socket is still listening at this point, so both ports were free at the same
    // moment. Both close on return.
    if (second.listen(QHostAddress::LocalHost, static_cast<quint16>(port + 1))) return port;
  }
  return 0;
}

QString FindProgram(const QString& name) {
  QString found = QStandardPaths::findExecutable(name);
  // The fallback directories cover a PATH that leaves the system folders out.
  if (found.isEmpty()) found = QStandardPaths::findExecutable(name, {"/usr/bin", "/usr/sbin", "/bin"});
  return found;
}

}  // namespace testenv
