/*
 * Runs a real icecast2 server for the tests and talks to it over raw loopback sockets.
 * IcecastServer::Start writes a config into its temporary directory, spawns the server and polls
 * /status-json.xsl until it answers. Stop and Restart end and relaunch the same setup on the same
 * ports, and Get, SourceStatus and WaitForSource query the server over HTTP. IcecastListener plays
 * a mount and parses ICY metadata from the bytes it has read, while IcecastSource pushes audio as
 * a source client. All of them share the ConnectLoopback, SendAll and ReadSome helpers.
 */
#include "support/icecast_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "support/test_env.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Connects without blocking and waits up to timeoutMs for the socket to become writable, then
// checks SO_ERROR, because a refused connection also becomes writable. The descriptor stays
// non-blocking, which is why SendAll and ReadSome poll before each call.
int ConnectLoopback(quint16 port, int timeoutMs) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno != EINPROGRESS) {
    close(fd);
    return -1;
  }
  pollfd p{fd, POLLOUT, 0};
  int err = 0;
  socklen_t len = sizeof err;
  if (poll(&p, 1, timeoutMs) != 1 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, const QByteArray& bytes) {
  qsizetype sent = 0;
  while (sent < bytes.size()) {
    pollfd p{fd, POLLOUT, 0};
    // Each send waits up to 5 s for room; a stall or a failed send returns false.
    if (poll(&p, 1, 5000) != 1) return false;
    const ssize_t n = send(fd, bytes.constData() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += n;
  }
  return true;
}

// Appends what arrives within timeoutMs to *out; false once the peer closed.
bool ReadSome(int fd, QByteArray* out, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  // A timeout is not an end: nothing came yet, but the peer may still send.
  if (poll(&p, 1, timeoutMs) != 1) return true;
  char buffer[16384];
  const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
  if (n <= 0) return false;
  out->append(buffer, n);
  return true;
}

// Sends an HTTP/1.0 request, so the server closes after answering, and reads the reply until that
// close or for 5 s. The status stays 0 when no complete header came back.
QByteArray HttpGet(quint16 port, const QString& path, const QByteArray& auth, int* status) {
  *status = 0;
  const int fd = ConnectLoopback(port, 3000);
  if (fd < 0) return {};
  QByteArray request = "GET " + path.toUtf8() + " HTTP/1.0\r\nHost: 127.0.0.1\r\n";
  if (!auth.isEmpty()) request += "Authorization: Basic " + auth.toBase64() + "\r\n";
  request += "\r\n";
  QByteArray response;
  if (SendAll(fd, request)) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline && ReadSome(fd, &response, 200)) {
    }
  }
  close(fd);
  const qsizetype headerEnd = response.indexOf("\r\n\r\n");
  if (headerEnd < 0) return {};
  // The status line "HTTP/1.0 200 OK" splits on spaces into three parts, and the second one is
  // 200.
  const QList<QByteArray> first = response.left(response.indexOf("\r\n")).split(' ');
  if (first.size() >= 2) *status = first[1].toInt();
  return response.mid(headerEnd + 4);
}

}  // namespace

IcecastServer::IcecastServer() = default;

IcecastServer::~IcecastServer() { Stop(); }

bool IcecastServer::Start() {
  if (!FDir.isValid()) {
    FError = "no temporary directory";
    return false;
  }
  const QString program = testenv::FindProgram("icecast2");
  if (program.isEmpty()) {
    FError = "icecast2 is not installed";
    return false;
  }
  if (FPid > 0) return true;
  // A restart keeps the earlier ports, so clients and tests reach the server where they did
  // before.
  const bool restart = FPort != 0;
  if (!restart) FPort = testenv::FreeLoopbackPort(true);
  for (int tries = 0; !restart && !TlsCertificate.isEmpty() && tries < 10; ++tries) {
    FTlsPort = testenv::FreeLoopbackPort();
    // The TLS port may be neither the main port nor the one after it; up to 10 picks are tried.
    if (FTlsPort != FPort && FTlsPort != FPort + 1) break;
    FTlsPort = 0;
  }
  if (FPort == 0 || (!TlsCertificate.isEmpty() && FTlsPort == 0)) {
    FError = "no free pair of loopback ports";
    return false;
  }
  const QString d = FDir.path();
  QDir().mkpath(d + "/log");
  // Icecast refuses to run as root; it drops to nobody and must still write its logs.
  if (geteuid() == 0) {
    if (const passwd* nobody = getpwnam("nobody")) {
      (void)chown(QFile::encodeName(d + "/log").constData(), nobody->pw_uid, nobody->pw_gid);
      chmod(QFile::encodeName(d).constData(), 0755);
    }
  }
  const QString security = geteuid() == 0
                               ? "<security><chroot>0</chroot><changeowner><user>nobody</user>"
                                 "<group>nogroup</group></changeowner></security>"
                               : "<security><chroot>0</chroot></security>";
  QString mounts;
  if (!MountCharset.isEmpty()) {
    for (const QString& m : CharsetMounts)
      mounts += "<mount><mount-name>" + m + "</mount-name><charset>" + MountCharset + "</charset></mount>";
  }
  QString tlsSocket, tlsPath;
  if (!TlsCertificate.isEmpty()) {
    tlsSocket = QString("<listen-socket><port>%1</port><bind-address>127.0.0.1</bind-address><ssl>1</ssl>"
                        "</listen-socket>")
                    .arg(FTlsPort);
    tlsPath = "<ssl-certificate>" + TlsCertificate + "</ssl-certificate>";
  }
  // The placeholders are not in text order. %1 to %3 take the source password, admin user and
  // admin password, and %4 takes the port. %5 to %10 then take the shoutcast mount, the directory,
  // the security block, the charset mounts, the TLS listen socket and the certificate path.
  const QString config =
      QString(
          "<icecast><location>test</location><admin>test@localhost</admin><hostname>127.0.0.1</hostname>"
          "<limits><clients>50</clients><sources>10</sources><queue-size>524288</queue-size>"
          "<client-timeout>30</client-timeout><header-timeout>15</header-timeout>"
          "<source-timeout>10</source-timeout><burst-on-connect>1</burst-on-connect>"
          "<burst-size>65535</burst-size></limits>"
          "<authentication><source-password>%1</source-password><relay-password>%1</relay-password>"
          "<admin-user>%2</admin-user><admin-password>%3</admin-password></authentication>"
          "<listen-socket><port>%4</port><bind-address>127.0.0.1</bind-address>"
          "<shoutcast-mount>%5</shoutcast-mount></listen-socket>%9"
          "%8<fileserve>1</fileserve>"
          "<paths><basedir>/usr/share/icecast2</basedir><logdir>%6/log</logdir>"
          "<webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot>%10</paths>"
          "<logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>3</loglevel>"
          "</logging>%7</icecast>\n")
          .arg(SourcePassword, AdminUser, AdminPassword)
          .arg(FPort)
          .arg(ShoutcastMount, d, security, mounts, tlsSocket, tlsPath);
  QFile file(d + "/icecast.xml");
  if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0) {
    FError = "cannot write the configuration";
    return false;
  }
  file.close();

  const QByteArray programBytes = QFile::encodeName(program);
  const QByteArray configArg = QFile::encodeName(d + "/icecast.xml");
  const QByteArray outPath = QFile::encodeName(d + "/stdout.log");
  // The spawn is a lambda, so the retries below start the same command. The server's stdout goes
  // to stdout.log and stderr is duplicated onto it, which ErrorLog reads back.
  const auto spawn = [&]() -> pid_t {
    std::vector<char*> argv = {const_cast<char*>(programBytes.constData()), const_cast<char*>("-c"),
                               const_cast<char*>(configArg.constData()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so the program path is used exactly as FindProgram
    // returned it.
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
  };
  FPid = spawn();
  if (FPid <= 0) {
    FError = "cannot start icecast2";
    return false;
  }

  const auto deadline = Clock::now() + std::chrono::seconds(10);
  int crashes = 0;
  while (Clock::now() < deadline) {
    int status = 0;
    // WNOHANG notices an exit without blocking, and reaping the process here lets FPid be reset.
    if (waitpid(FPid, &status, WNOHANG) == FPid) {
      FPid = -1;
      FError = QString("icecast2 exited at start (%1 %2): ")
                   .arg(WIFSIGNALED(status) ? "signal" : "status")
                   .arg(WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status)) +
               ErrorLog();
      // A restart can come before the system has let go of the ports of the
      // last run; the next try finds them free. Icecast 2.4.4 also crashes
      // now and then while its threads start; a fresh process comes up.
      const bool crashed = WIFSIGNALED(status);
      // On a first start a plain exit is a real failure, while after a restart it is retried. A
      // crash by signal is retried up to three times in either case.
      if (!restart && !crashed) return false;
      if (crashed && ++crashes > 3) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      FPid = spawn();
      if (FPid <= 0) return false;
      continue;
    }
    int code = 0;
    HttpGet(FPort, "/status-json.xsl", {}, &code);
    if (code == 200) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  FError = "icecast2 did not answer within 10 s: " + ErrorLog();
  // Stop kills the process that never answered, so no server outlives a failed start.
  Stop();
  return false;
}

bool IcecastServer::Restart(bool graceful) {
  Stop(graceful);
  return Start();
}

// Sends SIGTERM for a graceful stop and SIGKILL otherwise. A process still running after 5 s is
// killed and waited for, so a hung server is reaped before FPid is cleared.
void IcecastServer::Stop(bool graceful) {
  if (FPid <= 0) return;
  kill(FPid, graceful ? SIGTERM : SIGKILL);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  int status = 0;
  while (waitpid(FPid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(FPid, SIGKILL);
      waitpid(FPid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  FPid = -1;
}

// With admin set, the request carries AdminUser:AdminPassword as Basic authorization; any status
// other than 200 gives no body.
std::optional<QByteArray> IcecastServer::Get(const QString& path, bool admin) const {
  int status = 0;
  const QByteArray body =
      HttpGet(FPort, path, admin ? (AdminUser + ":" + AdminPassword).toUtf8() : QByteArray(), &status);
  if (status != 200) return std::nullopt;
  return body;
}

std::optional<QJsonObject> IcecastServer::SourceStatus(const QString& mount) const {
  const auto body = Get("/status-json.xsl");
  if (!body) return std::nullopt;
  // A missing "source" key gives an undefined value. It is wrapped as a one-element array whose
  // object has no listenurl, so the result is nullopt.
  const QJsonValue source = QJsonDocument::fromJson(*body).object().value("icestats").toObject().value("source");
  // One source is an object, several an array.
  QJsonArray sources = source.isArray() ? source.toArray() : QJsonArray{source};
  for (const QJsonValue& s : sources) {
    const QJsonObject o = s.toObject();
    // A source matches when its listen URL ends with the mount, so a URL ending in /live matches
    // the mount "/live".
    if (o.value("listenurl").toString().endsWith(mount)) return o;
  }
  return std::nullopt;
}

bool IcecastServer::WaitForSource(const QString& mount, int timeoutMs) const {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < deadline) {
    if (SourceStatus(mount)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The whole of stdout.log comes first, then only the last 4000 bytes of error.log.
QString IcecastServer::ErrorLog() const {
  QFile log(FDir.path() + "/log/error.log");
  QFile out(FDir.path() + "/stdout.log");
  QString text;
  if (out.open(QIODevice::ReadOnly)) text += QString::fromLocal8Bit(out.readAll());
  if (log.open(QIODevice::ReadOnly)) text += QString::fromLocal8Bit(log.readAll().right(4000));
  return text;
}

int IcecastServer::AccessLogCount(const QString& part) const {
  QFile log(FDir.path() + "/log/access.log");
  if (!log.open(QIODevice::ReadOnly)) return 0;
  // Counts every occurrence of part in the access log, not the lines that hold it.
  return static_cast<int>(log.readAll().count(part.toUtf8()));
}

IcecastListener::~IcecastListener() {
  if (FFd >= 0) close(FFd);
}

// Accepts only a reply whose status line starts with "HTTP/1.0 200". The metadata interval comes
// from the icy-metaint header, and any body bytes read along with the header stay in FBody for
// StreamTitles and ReadAtLeast.
bool IcecastListener::Open(quint16 port, const QString& mount, int timeoutMs, bool icyMetadata) {
  FFd = ConnectLoopback(port, timeoutMs);
  if (FFd < 0) return false;
  const QByteArray request = "GET " + mount.toUtf8() + " HTTP/1.0\r\nHost: 127.0.0.1\r\n" +
                             (icyMetadata ? "Icy-MetaData: 1\r\n" : "") + "\r\n";
  if (!SendAll(FFd, request)) return false;
  QByteArray response;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < deadline && response.indexOf("\r\n\r\n") < 0) {
    if (!ReadSome(FFd, &response, 100)) break;
  }
  const qsizetype end = response.indexOf("\r\n\r\n");
  if (end < 0 || !response.startsWith("HTTP/1.0 200")) return false;
  for (const QByteArray& line : response.left(end).split('\n')) {
    // The header name is matched without regard to case; 12 is the length of "icy-metaint:".
    if (line.toLower().startsWith("icy-metaint:")) FMetaInt = line.mid(12).trimmed().toInt();
  }
  FBody = response.mid(end + 4);
  return true;
}

// With metaint 16000 the length byte sits at offset 16000. A value of 2 there means a 32-byte
// block from 16001 to 16032, and the next length byte is at 16033 + 16000 = 32033. A length of 0
// is an empty block with no title.
QList<QByteArray> IcecastListener::StreamTitles() const {
  QList<QByteArray> titles;
  if (FMetaInt <= 0) return titles;
  // metaint audio bytes, one length byte (× 16), the block, and again.
  qsizetype at = FMetaInt;
  while (at < FBody.size()) {
    const int length = static_cast<unsigned char>(FBody[at]) * 16;
    // A block that has not been fully read yet ends the scan, so only complete blocks give titles.
    if (at + 1 + length > FBody.size()) break;
    const QByteArray block = FBody.mid(at + 1, length);
    const qsizetype begin = block.indexOf("StreamTitle='");
    if (begin >= 0) {
      // 13 is the length of "StreamTitle='"; the title ends at "';", or otherwise at the next NUL
      // byte.
      const qsizetype end = block.indexOf("';", begin + 13);
      titles << block.mid(begin + 13, (end < 0 ? block.indexOf('\0', begin) : end) - begin - 13);
    }
    at += 1 + length + FMetaInt;
  }
  return titles;
}

// Keeps reading into FBody until it holds the requested number of bytes, the timeout passes or the
// peer closes. It returns the whole body read so far, which can be shorter than asked.
QByteArray IcecastListener::ReadAtLeast(int bytes, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (FFd >= 0 && FBody.size() < bytes && Clock::now() < deadline) {
    if (!ReadSome(FFd, &FBody, 100)) break;
  }
  return FBody;
}

// Closes any earlier connection first. The handshake uses ICE/1.0 with the user name source and
// Basic authorization, and Open returns once it is sent, without reading the server's reply.
bool IcecastSource::Open(quint16 port, const QString& mount, const QString& password, const QString& name) {
  Close();
  FFd = ConnectLoopback(port, 3000);
  if (FFd < 0) return false;
  const QByteArray handshake = "SOURCE " + mount.toUtf8() + " ICE/1.0\r\nContent-Type: audio/mpeg\r\n" +
                               "Authorization: Basic " + ("source:" + password.toUtf8()).toBase64() + "\r\n" +
                               "ice-name: " + name.toUtf8() + "\r\n\r\n";
  return SendAll(FFd, handshake);
}

bool IcecastSource::Send(const QByteArray& bytes) { return FFd >= 0 && SendAll(FFd, bytes); }

// Close can be called again after closing, because FFd is set to -1.
void IcecastSource::Close() {
  if (FFd >= 0) close(FFd);
  FFd = -1;
}
