#pragma once
// A private Icecast 2 for one test: a temporary configuration on a free
// loopback port, with a SHOUTcast-style source port on port + 1 whose stream
// lands on ShoutcastMount. Started as a child process and stopped by its PID
// (SIGTERM, then SIGKILL) on every path, including destruction. A stopped
// server starts again on the same ports with the same configuration, so a
// test can take it away in the middle of a broadcast and bring it back.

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
  // False with Error() set when it could not. The first start chooses the
  // ports; later starts keep them.
  bool Start();
  // Stops it (idempotent) and waits until the process has gone. Graceful:
  // SIGTERM, which Icecast takes a few seconds to finish; otherwise SIGKILL,
  // a server that vanishes at once (a crash or a pulled cable).
  void Stop(bool graceful = true);
  // Stop and Start on the same ports.
  bool Restart(bool graceful = true);
  pid_t Pid() const { return FPid; }
  bool Running() const { return FPid > 0; }
  QString Error() const { return FError; }

  quint16 Port() const { return FPort; }
  quint16 ShoutcastPort() const { return static_cast<quint16>(FPort + 1); }
  // Set before the first Start: a PEM file with the server's certificate and
  // key; the server then also listens with TLS on TlsPort() (0 without).
  QString TlsCertificate;
  quint16 TlsPort() const { return FTlsPort; }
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
  // How often `part` (e.g. "/admin/metadata") occurs in the access log: one per request.
  int AccessLogCount(const QString& part) const;

 private:
  QTemporaryDir FDir;
  quint16 FPort = 0;
  quint16 FTlsPort = 0;
  pid_t FPid = -1;
  QString FError;
};

// A listener of one mount: sends the GET, skips the response header, and
// collects the body bytes. Blocking, independent of any event loop.
class IcecastListener {
 public:
  ~IcecastListener();
  // Connects to 127.0.0.1:port and asks for mount; false when the server
  // refuses (not 200) or does not answer within timeoutMs. With icyMetadata
  // the server interleaves the stream's titles into the body (Icy-MetaData: 1).
  bool Open(quint16 port, const QString& mount, int timeoutMs = 5000, bool icyMetadata = false);
  // Reads until at least `bytes` body bytes arrived or timeoutMs passed.
  QByteArray ReadAtLeast(int bytes, int timeoutMs = 5000);
  QByteArray Body() const { return FBody; }
  // Audio bytes between two title blocks (icy-metaint); 0 without titles.
  int MetaInt() const { return FMetaInt; }
  // The StreamTitle values of the title blocks received so far, as raw bytes.
  QList<QByteArray> StreamTitles() const;

 private:
  int FFd = -1;
  int FMetaInt = 0;
  QByteArray FBody;
};

// A bare source client: sends the SOURCE handshake for a mount and then
// nothing, holding the mount until it closes (or the server's source timeout).
class IcecastSource {
 public:
  ~IcecastSource() { Close(); }
  // Connects to 127.0.0.1:port; false when the connection or the handshake failed.
  bool Open(quint16 port, const QString& mount, const QString& password, const QString& name);
  // Sends stream bytes (a server applies a new title as data passes).
  bool Send(const QByteArray& bytes);
  void Close();

 private:
  int FFd = -1;
};
