#pragma once
// A private Icecast 2 for one test: a temporary configuration on a free
// loopback port, with a SHOUTcast-style source port on port + 1 whose stream
// lands on ShoutcastMount. Started as a child process and stopped by its PID
// (SIGTERM, then SIGKILL) on every path, including destruction.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>
#include <sys/types.h>

class IcecastServer {
 public:
  IcecastServer();
  ~IcecastServer();
  IcecastServer(const IcecastServer&) = delete;
  IcecastServer& operator=(const IcecastServer&) = delete;

  // Starts the server and waits until it accepts connections (at most 10 s).
  // False with Error() set when it could not.
  bool Start();
  // Stops it (idempotent) and waits until the process has gone.
  void Stop();
  bool Running() const { return FPid > 0; }
  QString Error() const { return FError; }

  quint16 Port() const { return FPort; }
  quint16 ShoutcastPort() const { return static_cast<quint16>(FPort + 1); }
  QString SourcePassword = QStringLiteral("hackme");
  QString AdminUser = QStringLiteral("admin");
  QString AdminPassword = QStringLiteral("adminpass");
  QString ShoutcastMount = QStringLiteral("/sc");
  // Text encoding of the stream headers (ice-name ...) of the mounts named in
  // CharsetMounts, as a Japanese station configures it; empty: Icecast's
  // default (Latin-1). (Named mounts: Icecast 2.4.4 sometimes crashes at
  // start-up with a charset on its default mount.)
  QString MountCharset = QStringLiteral("UTF-8");
  QStringList CharsetMounts = {QStringLiteral("/live"), QStringLiteral("/sc")};

  // GET path on the server (with admin credentials when admin is set); the
  // body, or nothing on failure.
  std::optional<QByteArray> Get(const QString& path, bool admin = false) const;
  // The "source" entry of /status-json.xsl whose listenurl ends in mount.
  std::optional<QJsonObject> SourceStatus(const QString& mount) const;
  // Polls until the mount has a source (true) or the timeout passes.
  bool WaitForSource(const QString& mount, int timeoutMs = 5000) const;

  // The server's own error log (for failure messages).
  QString ErrorLog() const;

 private:
  QTemporaryDir FDir;
  quint16 FPort = 0;
  pid_t FPid = -1;
  QString FError;
};

// A listener of one mount: sends the GET, skips the response header, and
// collects the body bytes. Blocking, independent of any event loop.
class IcecastListener {
 public:
  ~IcecastListener();
  // Connects to 127.0.0.1:port and asks for mount; false when the server
  // refuses (not 200) or does not answer within timeoutMs.
  bool Open(quint16 port, const QString& mount, int timeoutMs = 5000);
  // Reads until at least `bytes` body bytes arrived or timeoutMs passed.
  QByteArray ReadAtLeast(int bytes, int timeoutMs = 5000);
  QByteArray Body() const { return FBody; }

 private:
  int FFd = -1;
  QByteArray FBody;
};
