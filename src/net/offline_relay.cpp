#include "net/offline_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "net/http_library.h"

namespace {
constexpr size_t kMaxHead = 16384;     // a longer head is not a source's
constexpr int kHeadTimeoutMs = 15000;  // a silent client gives the slot back
constexpr size_t kMaxBlock = 65535;

// Waits up to `ms` for `fd` to be readable; false when the wake pipe fired or the time passed.
bool WaitReadable(int fd, int wake, int ms) {
  pollfd p[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
  const int n = poll(p, 2, ms);
  return n > 0 && !(p[1].revents & POLLIN) && (p[0].revents & (POLLIN | POLLHUP | POLLERR));
}

// Sleeps up to `ms`; false when the wake pipe fired.
bool Sleep(int wake, int ms) {
  pollfd p{wake, POLLIN, 0};
  return poll(&p, 1, ms) <= 0;
}

int ListenLoopback(quint16 port, quint16* bound, QString* error) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return -1;
  }
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0 || listen(fd, 4) < 0) {
    *error = QStringLiteral("127.0.0.1:%1: %2").arg(port).arg(QString::fromLocal8Bit(std::strerror(errno)));
    close(fd);
    return -1;
  }
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  *bound = ntohs(a.sin_port);
  return fd;
}
}  // namespace

TOfflineRelay::TOfflineRelay(quint16 sourcePort, quint16 playPort) : FWantSource(sourcePort), FWantPlay(playPort) {}

TOfflineRelay::~TOfflineRelay() { Close(); }

QString TOfflineRelay::PlayUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(FPlayPort); }

quint16 TOfflineRelay::Open() {
  if (FOpen) return FSourcePort;
  FError.clear();
  FClosing = false;
  FHttpDone = false;
  FPlayersAllowed = true;
  FListenFd = ListenLoopback(FWantSource, &FSourcePort, &FError);
  if (FListenFd < 0) return 0;

  std::string libraryError;
  const THttpModuleApi* http = THttpLibrary::Api(&libraryError);
  TRelayServerHooks hooks;
  hooks.Players = kMaxPlayers;
  hooks.Piece = kGots;
  // A player that takes nothing for this long is let go (and closing never waits longer for it).
  hooks.WriteTimeoutSeconds = 2;
  hooks.Open = [this]() -> std::optional<TRelayPlayer> {
    if (!FPlayersAllowed.load()) return std::nullopt;
    const int id = FQueue.AddReader();
    const uint64_t epoch = FPlayerEpoch.load();
    // The source being served now (or the next one, if none is); its end ends the response.
    const uint64_t source = FSourcesEnded.load();
    TRelayPlayer player;
    const QString type = ContentType();
    player.ContentType = type.isEmpty() ? std::string("application/octet-stream") : type.toStdString();
    player.Next = [this, id, epoch, source](char* piece, size_t room) {
      return NextPiece(id, epoch, source, piece, room);
    };
    player.Sent = [this](size_t bytes) { FPlayingCount += static_cast<int>(bytes); };
    player.Done = [this, id] { FQueue.RemoveReader(id); };
    return player;
  };
  if (http) FHttp.reset(http->NewRelayServer(hooks));
  const int port = FHttp ? FHttp->Bind("127.0.0.1", FWantPlay) : -1;
  if (port <= 0) {
    FError = http ? QStringLiteral("127.0.0.1:%1: the port cannot be opened").arg(FWantPlay)
                  : QString::fromStdString(libraryError);
    FHttp.reset();
    close(FListenFd);
    FListenFd = -1;
    return 0;
  }
  FPlayPort = static_cast<quint16>(port);
  if (pipe2(FWake, O_CLOEXEC) < 0) {
    FError = QString::fromLocal8Bit(std::strerror(errno));
    FHttp.reset();
    close(FListenFd);
    FListenFd = -1;
    return 0;
  }
  FHttpThread = std::thread([this] { Serve(); });
  FAcceptThread = std::thread([this] { AcceptLoop(); });
  FOpen = true;
  return FSourcePort;
}

void TOfflineRelay::Serve() {
  FHttp->Listen();  // a failing server ends playback only; the receiver goes on
  FHttpDone = true;
}

long TOfflineRelay::NextPiece(int id, uint64_t epoch, uint64_t source, char* piece, size_t room) {
  if (FClosing.load() || FPlayerEpoch.load() != epoch) return -1;
  // The last blocks of a source that has gone are sent without waiting for more.
  const bool ended = FSourcesEnded.load() != source;
  const int lead = ended || !FExecuting.load() ? 1 : kPlayerLead;
  // Never waits: the server's event loop serves every player, and looks again at one with nothing yet.
  if (!FQueue.WaitForUnread(id, lead, std::chrono::milliseconds(0))) return ended ? -1 : 0;
  return static_cast<long>(FQueue.Read(id, piece, room));
}

void TOfflineRelay::Close() {
  if (!FOpen) return;
  FClosing = true;
  const char c = 1;
  (void)!write(FWake[1], &c, 1);
  DisconnectSource();
  FQueue.Wake();
  // stop() only reaches a server that is already listening.
  while (!FHttp->IsRunning() && !FHttpDone.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  FHttp->Stop();
  FHttpThread.join();  // the pool waits for every player's response to end
  FAcceptThread.join();
  if (FSourceThread.joinable()) FSourceThread.join();
  FHttp.reset();
  close(FListenFd);
  close(FWake[0]);
  close(FWake[1]);
  FListenFd = FWake[0] = FWake[1] = -1;
  StopRecording();
  FQueue.Clear();
  FOpen = false;
}

void TOfflineRelay::AcceptLoop() {
  auto lastTrim = std::chrono::steady_clock::now();
  while (!FClosing.load()) {
    if (WaitReadable(FListenFd, FWake[0], 100)) {
      const int fd = accept4(FListenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        if (FExecuting.load()) {
          ++FRefused;  // counted before the close that the refused source sees
          close(fd);   // one source at a time
        } else {
          if (FSourceThread.joinable()) FSourceThread.join();  // the previous source has ended
          FExecuting = true;
          {
            std::lock_guard lock(FSourceLock);
            FSourceFd = fd;
          }
          FSourceThread = std::thread([this, fd] { Receive(fd); });
        }
      }
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - lastTrim >= std::chrono::seconds(1)) {
      lastTrim = now;
      Trim();
    }
  }
}

bool TOfflineRelay::ReadHead(int fd, QByteArray* rest) {
  QByteArray head;
  QStringList lines;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHeadTimeoutMs);
  while (head.size() < static_cast<qsizetype>(kMaxHead)) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0 || !WaitReadable(fd, FWake[0], static_cast<int>(left))) return false;
    char buf[4096];
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    head.append(buf, n);
    qsizetype start = 0, nl;
    while ((nl = head.indexOf('\n', start)) >= 0) {
      QByteArray line = head.mid(start, nl - start);
      if (line.endsWith('\r')) line.chop(1);
      start = nl + 1;
      lines << QString::fromLatin1(line);
      // A SHOUTcast-style source sends its headers only once its password
      // line has been answered: answer it now.
      if (lines.size() == 1 && source_header::Reply(lines).startsWith("OK2")) {
        const QByteArray reply = source_header::Reply(lines);
        (void)!send(fd, reply.constData(), static_cast<size_t>(reply.size()), MSG_NOSIGNAL);
      }
      if (line.isEmpty()) {
        *rest = head.mid(start);
        std::lock_guard lock(FHeaderLock);
        FHeader = lines;
        return true;
      }
    }
    head.remove(0, start);
  }
  return false;
}

void TOfflineRelay::Receive(int fd) {
  try {
    {
      std::lock_guard lock(FHeaderLock);
      FHeader.clear();
    }
    QByteArray rest;
    if (ReadHead(fd, &rest)) {
      const QByteArray reply = source_header::Reply(Header());
      // (The SHOUTcast answer went out with the password line.)
      if (!reply.startsWith("OK2")) (void)!send(fd, reply.constData(), static_cast<size_t>(reply.size()), MSG_NOSIGNAL);
      if (!rest.isEmpty()) Append(rest.constData(), static_cast<size_t>(rest.size()));
      std::vector<char> buf(kMaxBlock);
      bool open = true;
      while (open && Sleep(FWake[0], 100)) {
        // Everything that has arrived, at most one block's worth.
        size_t got = 0;
        while (got < kMaxBlock) {
          const ssize_t n = recv(fd, buf.data() + got, kMaxBlock - got, MSG_DONTWAIT);
          if (n > 0) {
            got += static_cast<size_t>(n);
          } else {
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) open = false;
            break;
          }
        }
        if (got > 0) Append(buf.data(), got);
      }
    }
  } catch (...) {
    // Out of memory on a block: the connection ends, the relay stays up.
  }
  {
    std::lock_guard lock(FSourceLock);
    FSourceFd = -1;
    close(fd);
  }
  ++FSourcesEnded;
  FExecuting = false;
  FQueue.Wake();
}

void TOfflineRelay::Append(const char* data, size_t len) {
  FReceiveCount += static_cast<int>(len);
  FReceivedTotal += len;
  {
    std::lock_guard lock(FRecordLock);
    if (FRecordFile) std::fwrite(data, 1, len, FRecordFile);
  }
  FQueue.Write(data, len);
}

QStringList TOfflineRelay::Header() const {
  std::lock_guard lock(FHeaderLock);
  return FHeader;
}

QString TOfflineRelay::ContentType() const { return source_header::ContentType(Header()); }

TRelayStreamType TOfflineRelay::EncodeType() const { return source_header::Classify(ContentType()); }

void TOfflineRelay::DisconnectPlayers() {
  ++FPlayerEpoch;
  FQueue.Wake();
}

void TOfflineRelay::SetPlayersAllowed(bool allowed) {
  FPlayersAllowed = allowed;
  if (!allowed) DisconnectPlayers();
}

void TOfflineRelay::DisconnectSource() {
  std::lock_guard lock(FSourceLock);
  if (FSourceFd >= 0) shutdown(FSourceFd, SHUT_RDWR);
}

void TOfflineRelay::Trim() {
  if (FQueue.Readers() == 0) FQueue.TrimTo(kTrimmedBlocks);
}

bool TOfflineRelay::StartRecording(const QString& path, QString* error) {
  std::FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
  if (!f) {
    if (error) *error = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  std::lock_guard lock(FRecordLock);
  if (FRecordFile) std::fclose(FRecordFile);
  FRecordFile = f;
  return true;
}

void TOfflineRelay::StopRecording() {
  std::lock_guard lock(FRecordLock);
  if (FRecordFile) std::fclose(FRecordFile);
  FRecordFile = nullptr;
}

bool TOfflineRelay::Recording() const {
  std::lock_guard lock(FRecordLock);
  return FRecordFile != nullptr;
}
