#include "app/source_link.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <linux/sockios.h>
#include <linux/tcp.h>  // TCP_NODELAY and the full tcp_info (glibc's lacks the window fields)
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

#include "audio/engine/thread_priority.h"
#include "net/socket_error_text.h"
#include "net/tls_client.h"

namespace {

constexpr int kSendPiece = 1400;    // about one packet's payload
constexpr int kSendHoldMs = 100;   // the longest a byte waits to be sent with others
constexpr int kLoopMs = 200;           // how often the thread looks at a close request at the latest
constexpr int kCloseGraceMs = 1000;    // time given to queued bytes after a close
constexpr int kReadScratch = 4096;     // what the server sends is read in pieces this size and dropped
// Most bytes dropped in one pass: a server that floods us must not keep the
// thread from sending.
constexpr int kDrainPerPass = 64 * 1024;
// Most bytes put into one TLS record: what one write offers the session.
constexpr int kTlsPiece = 16 * 1024;

int64_t NowMs() {
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return clock.elapsed();
}

QString SocketError(const QString& text) { return TSocketErrorText::Prefixed(text); }

void DrainWake(int fd) {
  char drain[64];
  while (::read(fd, drain, sizeof drain) > 0) {
  }
}

}  // namespace

TSourceLink::TSourceLink(TSourceTarget target, int connectTimeoutMs, TCallbacks callbacks)
    : FTarget(std::move(target)), FConnectTimeoutMs(connectTimeoutMs), FCallbacks(std::move(callbacks)) {}

TSourceLink::~TSourceLink() {
  Close();
  if (FThread.joinable()) FThread.join();
  for (int fd : FWake)
    if (fd >= 0) ::close(fd);
  CloseSocket();
}

QByteArray TSourceLink::AcceptedMethod() const {
  switch (FMethod.load()) {
    case 1:
      return "PUT";
    case 2:
      return "SOURCE";
    default:
      return {};
  }
}

void TSourceLink::CloseSocket() {
  if (FTls) {
    FTls->Shutdown();
    FTls.reset();
  }
  if (FSocket >= 0) ::close(FSocket);
  FSocket = -1;
}

int TSourceLink::SendBufferFor(uint32_t bytesPerSecond) {
  return static_cast<int>(std::max<int64_t>(16 * 1024, int64_t(bytesPerSecond) * 2));
}

void TSourceLink::Start() {
  if (::pipe2(FWake, O_CLOEXEC | O_NONBLOCK) != 0) {
    FState = TState::Failed;
    FFinished = true;
    if (FCallbacks.failed)
      FCallbacks.failed(true, SocketError(TSocketErrorText::FromErrno(errno, FTarget.host, FTarget.port)));
    return;
  }
  FThread = std::thread([this] { Run(); });
}

void TSourceLink::Write(const QByteArray& bytes) {
  if (bytes.isEmpty() || FState.load() != TState::Open || FCloseRequested.load()) return;
  {
    std::lock_guard<std::mutex> lock(FLock);
    FQueue.push_back(bytes);
  }
  const int64_t before = FPending.fetch_add(bytes.size());
  FOffered += static_cast<uint64_t>(bytes.size());
  // The thread is woken only when this changes what it does: the first bytes
  // start its hold, a full piece ends it. In between it sleeps until the hold
  // is over, which saves a wake-up for most encoded frames.
  if (before <= 0 || (before < kSendPiece && before + bytes.size() >= kSendPiece)) Wake();
}

void TSourceLink::Close() {
  if (FCloseRequested.exchange(true)) return;
  Wake();
}

void TSourceLink::Wake() {
  if (FWake[1] < 0) return;
  const char one = 1;
  [[maybe_unused]] const ssize_t n = ::write(FWake[1], &one, 1);  // a full pipe already wakes the thread
}

int64_t TSourceLink::MsLeft() const { return std::max<int64_t>(0, FDeadlineMs - NowMs()); }

void TSourceLink::Fail(bool whileOpening, const QString& text) {
  TState expected = whileOpening ? TState::Opening : TState::Open;
  if (!FState.compare_exchange_strong(expected, TState::Failed)) return;
  // A failure after our own close request is no failure of the broadcast.
  if (FCloseRequested.load()) return;
  if (FCertificateRefused && FCallbacks.certificateRefused)
    FCallbacks.certificateRefused(FRefusedFingerprint, FRefusedChanged);
  if (FCallbacks.failed) FCallbacks.failed(whileOpening, text);
}

bool TSourceLink::Open(const QByteArray& handshake, bool* methodUnknown, QString* error) {
  *methodUnknown = false;
  const bool shoutcast = FTarget.protocol == TServerAnswer::TProtocol::Shoutcast;
  const bool put = !shoutcast && handshake.startsWith("PUT ");
  // The request's own method says how its answer is read (a fallback SOURCE
  // request is judged as one, whatever the target says).
  const TServerAnswer::TProtocol protocol = shoutcast ? FTarget.protocol
                                            : put     ? TServerAnswer::TProtocol::IcecastPut
                                                      : TServerAnswer::TProtocol::Icecast;
  if (!Connect(error) || !StartTls(error) || !SendAll(handshake, error) ||
      !AwaitAnswer(protocol, methodUnknown, error))
    return false;
  if (!shoutcast) FMethod = put ? 1 : handshake.startsWith("SOURCE ") ? 2 : 0;
  return true;
}

bool TSourceLink::StartTls(QString* error) {
  FCertificateRefused = false;
  if (!FTarget.tls) return true;
  FTls = std::make_unique<TTlsClient>(FSocket, FTarget.host, FTarget.pinnedSha256);
  if (FTls->Handshake(FConnectTimeoutMs, FWake[0], [this] { return FCloseRequested.load(); })) {
    FDeadlineMs = NowMs() + FConnectTimeoutMs;  // the request gets its own time, as after a plain connect
    return true;
  }
  const TTlsClient::TCertificate certificate = FTls->Certificate();
  if (certificate == TTlsClient::TCertificate::Untrusted || certificate == TTlsClient::TCertificate::Changed) {
    FCertificateRefused = true;
    FRefusedFingerprint = FTls->PeerFingerprint();
    FRefusedChanged = certificate == TTlsClient::TCertificate::Changed;
  }
  *error = SocketError(FTls->Error());
  return false;
}

ssize_t TSourceLink::ReceiveSome(char* buffer, size_t size, short* wait, bool* closed, QString* error) {
  *wait = POLLIN;
  if (FTls) {
    TTlsClient::TIo io = TTlsClient::TIo::Done;
    const int n = FTls->Read(buffer, static_cast<int>(size), &io);
    if (n > 0) return n;
    switch (io) {
      case TTlsClient::TIo::WantRead:
      case TTlsClient::TIo::Done:
        return 0;
      case TTlsClient::TIo::WantWrite:
        *wait = POLLOUT;
        return 0;
      case TTlsClient::TIo::Closed:
        *closed = true;
        return -1;
      case TTlsClient::TIo::Failed:
        break;
    }
    *error = SocketError(TlsFailure());
    return -1;
  }
  const ssize_t n = ::recv(FSocket, buffer, size, MSG_DONTWAIT);
  if (n > 0) return n;
  if (n == 0 || errno == ECONNRESET) {
    *closed = true;
    return -1;
  }
  if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return 0;
  *error = SocketError(TSocketErrorText::FromErrno(errno, FTarget.host, FTarget.port));
  return -1;
}

QString TSourceLink::TlsFailure() const {
  if (FTls && FTls->ErrorNumber() != 0)
    return TSocketErrorText::FromErrno(FTls->ErrorNumber(), FTarget.host, FTarget.port);
  const QString reason = FTls ? FTls->FailureReason() : QString();
  return QStringLiteral("サーバーとの暗号化通信 (TLS) でエラーが起きました%1 (%2:%3)。")
      .arg(reason.isEmpty() ? QString() : QStringLiteral("（%1）").arg(reason), FTarget.host)
      .arg(FTarget.port);
}

bool TSourceLink::Connect(QString* error) {
  FDeadlineMs = NowMs() + FConnectTimeoutMs;
  addrinfo hints{};
  hints.ai_family = FTarget.ipv6 ? AF_INET6 : AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const QByteArray host = FTarget.host.toUtf8();
  const QByteArray port = QByteArray::number(FTarget.port);
  if (host.isEmpty() || ::getaddrinfo(host.constData(), port.constData(), &hints, &found) != 0 || !found) {
    *error = SocketError(TSocketErrorText::HostNotFound(FTarget.host));
    return false;
  }
  int lastError = ECONNREFUSED;
  bool timedOut = false;
  for (addrinfo* a = found; a && !FCloseRequested.load(); a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) {
      lastError = errno;
      continue;
    }
    // Bounded before connecting, so the window advertised to the server is small from the start.
    const int sendBuffer = SendBufferFor(FTarget.bytesPerSecond);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    // Each encoded frame goes out as it comes: without this, a frame waits
    // for the server's (delayed) acknowledgement of the one before.
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
      FSocket = fd;
      break;
    }
    if (errno != EINPROGRESS) {
      lastError = errno;
      ::close(fd);
      continue;
    }
    pollfd p[2] = {{fd, POLLOUT, 0}, {FWake[0], POLLIN, 0}};
    int ready = 0;
    while (!FCloseRequested.load() && MsLeft() > 0) {
      ready = ::poll(p, 2, static_cast<int>(std::min<int64_t>(MsLeft(), kLoopMs)));
      if (ready < 0 && errno == EINTR) continue;
      if (p[0].revents) break;
      char drain[64];
      while (::read(FWake[0], drain, sizeof drain) > 0) {
      }
    }
    if (!p[0].revents) {
      timedOut = MsLeft() <= 0;
      ::close(fd);
      break;
    }
    int soError = 0;
    socklen_t len = sizeof soError;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
    if (soError == 0) {
      FSocket = fd;
      break;
    }
    lastError = soError;
    ::close(fd);
  }
  ::freeaddrinfo(found);
  if (FSocket >= 0) return true;
  if (timedOut) {
    *error =
        SocketError(TSocketErrorText::ConnectTimeout(FTarget.host, FTarget.port, FConnectTimeoutMs / 1000.0));
  } else {
    *error = SocketError(TSocketErrorText::FromErrno(lastError, FTarget.host, FTarget.port));
  }
  return false;
}

bool TSourceLink::SendAll(const QByteArray& bytes, QString* error) {
  qsizetype sent = 0;
  while (sent < bytes.size()) {
    if (FCloseRequested.load()) return false;
    short wait = POLLOUT;
    ssize_t n;
    if (FTls) {
      TTlsClient::TIo io = TTlsClient::TIo::Done;
      n = FTls->Write(bytes.constData() + sent, static_cast<int>(bytes.size() - sent), &io);
      if (n <= 0) {
        if (io == TTlsClient::TIo::Closed) {
          *error = SocketError(TSocketErrorText::ClosedByServer(FTarget.host, FTarget.port));
          return false;
        }
        if (io == TTlsClient::TIo::Failed) {
          *error = SocketError(TlsFailure());
          return false;
        }
        if (io == TTlsClient::TIo::WantRead) wait = POLLIN;
        n = -1;
        errno = EAGAIN;
      }
    } else {
      n = ::send(FSocket, bytes.constData() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    }
    if (n > 0) {
      sent += n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (MsLeft() <= 0) {
        *error = SocketError(
            TSocketErrorText::HandshakeTimeout(FTarget.host, FTarget.port, FConnectTimeoutMs / 1000.0));
        return false;
      }
      pollfd p{FSocket, wait, 0};
      ::poll(&p, 1, static_cast<int>(std::min<int64_t>(MsLeft(), kLoopMs)));
      continue;
    }
    *error = SocketError(TSocketErrorText::FromErrno(errno, FTarget.host, FTarget.port));
    return false;
  }
  return true;
}

void TSourceLink::Account(ssize_t n) {
  FPending -= n;
  FWrittenTotal += static_cast<uint64_t>(n);
  FSendSize += n;
  std::lock_guard<std::mutex> lock(FLock);
  while (n > 0 && !FQueue.empty()) {
    const qsizetype left = FQueue.front().size() - FFrontSent;
    if (n < left) {
      FFrontSent += n;
      n = 0;
    } else {
      n -= left;
      FQueue.pop_front();
      FFrontSent = 0;
    }
  }
}

bool TSourceLink::SendQueuedTls(QString* error) {
  for (;;) {
    // One record's worth, copied: a retried write offers the same bytes
    // again (and perhaps more after them), as the session requires.
    QByteArray piece;
    {
      std::lock_guard<std::mutex> lock(FLock);
      if (FQueue.empty()) return true;
      qsizetype skip = FFrontSent;
      for (const QByteArray& b : FQueue) {
        piece += QByteArrayView(b).sliced(skip).first(std::min<qsizetype>(b.size() - skip, kTlsPiece - piece.size()));
        skip = 0;
        if (piece.size() >= kTlsPiece) break;
      }
    }
    TTlsClient::TIo io = TTlsClient::TIo::Done;
    const int n = FTls->Write(piece.constData(), static_cast<int>(piece.size()), &io);
    if (n > 0) {
      Account(n);
      continue;
    }
    if (io == TTlsClient::TIo::WantRead || io == TTlsClient::TIo::WantWrite) {
      FWriteWaitsForRead = io == TTlsClient::TIo::WantRead;
      return true;
    }
    *error = io == TTlsClient::TIo::Closed
                 ? SocketError(TSocketErrorText::ClosedByServer(FTarget.host, FTarget.port))
                 : SocketError(TlsFailure());
    return false;
  }
}

bool TSourceLink::SendQueued(QString* error) {
  if (FTls) return SendQueuedTls(error);
  constexpr int kMaxPieces = 64;
  for (;;) {
    // Everything queued goes out in one call (one packet where it fits):
    // shared copies of the blocks, no bytes copied.
    std::vector<QByteArray> blocks;
    qsizetype offset;
    {
      std::lock_guard<std::mutex> lock(FLock);
      if (FQueue.empty()) return true;
      for (const QByteArray& b : FQueue) {
        blocks.push_back(b);
        if (blocks.size() == kMaxPieces) break;
      }
      offset = FFrontSent;
    }
    iovec iov[kMaxPieces];
    for (size_t i = 0; i < blocks.size(); ++i) {
      const qsizetype skip = i == 0 ? offset : 0;
      iov[i] = {const_cast<char*>(blocks[i].constData()) + skip, static_cast<size_t>(blocks[i].size() - skip)};
    }
    msghdr message{};
    message.msg_iov = iov;
    message.msg_iovlen = blocks.size();
    ssize_t n = ::sendmsg(FSocket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
      *error = SocketError(TSocketErrorText::FromErrno(errno, FTarget.host, FTarget.port));
      return false;
    }
    Account(n);
  }
}

bool TSourceLink::DrainIncoming(QString* error) {
  char scratch[kReadScratch];
  if (FTls) {
    for (int dropped = 0; dropped < kDrainPerPass;) {
      short wait = POLLIN;
      bool closed = false;
      const ssize_t n = ReceiveSome(scratch, sizeof scratch, &wait, &closed, error);
      if (n > 0) {
        dropped += static_cast<int>(n);
        if (!HearLateAnswer(scratch, n, false, error)) return false;
        continue;
      }
      if (n == 0) return true;
      if (closed && HearLateAnswer(nullptr, 0, true, error))
        *error = SocketError(TSocketErrorText::ClosedByServer(FTarget.host, FTarget.port));
      return false;
    }
    return true;
  }
  for (int dropped = 0; dropped < kDrainPerPass;) {
    const ssize_t n = ::recv(FSocket, scratch, sizeof scratch, MSG_DONTWAIT);
    if (n > 0) {  // read and dropped: the server's words after its answer mean nothing to us
      dropped += static_cast<int>(n);
      if (!HearLateAnswer(scratch, n, false, error)) return false;
      continue;
    }
    if (n == 0) {
      if (HearLateAnswer(nullptr, 0, true, error))
        *error = SocketError(TSocketErrorText::ClosedByServer(FTarget.host, FTarget.port));
      return false;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
    *error = SocketError(TSocketErrorText::FromErrno(errno, FTarget.host, FTarget.port));
    return false;
  }
  return true;
}

bool TSourceLink::HearLateAnswer(const char* bytes, ssize_t n, bool closed, QString* error) {
  if (!FAwaitingFinal) return true;
  FLateAnswer.append(bytes, std::min<qsizetype>(n, TServerAnswer::kHeadLimit - FLateAnswer.size()));
  const TServerAnswer answer = TServerAnswer::Judge(TServerAnswer::TProtocol::IcecastPut, FLateAnswer, closed);
  switch (answer.Verdict) {
    case TServerAnswer::TVerdict::Incomplete:
      return true;
    case TServerAnswer::TVerdict::Refused:
    case TServerAnswer::TVerdict::MethodUnknown:
      FAwaitingFinal = false;
      *error = answer.Message();
      return false;
    case TServerAnswer::TVerdict::Accepted:
    case TServerAnswer::TVerdict::Garbage:
      break;  // a yes, or no answer at all: what follows is dropped as ever
  }
  FAwaitingFinal = false;
  FLateAnswer.clear();
  return true;
}

bool TSourceLink::AwaitAnswer(TServerAnswer::TProtocol protocol, bool* methodUnknown, QString* error) {
  // The answer gets the whole connect limit of its own, counted from the
  // moment the request has left.
  FDeadlineMs = NowMs() + FConnectTimeoutMs;
  QByteArray received;
  bool closed = false;
  short wait = POLLIN;
  for (;;) {
    const TServerAnswer answer = TServerAnswer::Judge(protocol, received, closed);
    if (answer.Verdict == TServerAnswer::TVerdict::Accepted) {
      // A bare "100 Continue" may come from a proxy in front of the server,
      // whose own answer then follows the first audio: it is listened for.
      FAwaitingFinal = answer.Status < 200;
      FLateAnswer.clear();
      return true;
    }
    if (answer.Verdict != TServerAnswer::TVerdict::Incomplete) {
      *methodUnknown = answer.Verdict == TServerAnswer::TVerdict::MethodUnknown;
      *error = answer.Message();
      return false;
    }
    if (closed) {
      // A server that drops a PUT without a word may not know the method
      // (Icecast 2.4 does so with methods it does not know): worth the fallback.
      *methodUnknown = protocol == TServerAnswer::TProtocol::IcecastPut && received.isEmpty();
      // A SHOUTcast-style server refuses a wrong password by closing without a word.
      *error =
          protocol == TServerAnswer::TProtocol::Shoutcast
              ? SocketError(
                    QStringLiteral("サーバーが応答せずに接続を閉じました。パスワードを確認してください。"))
              : SocketError(QStringLiteral(
                    "サーバーが応答せずに接続を閉じました。サーバーの種類とポート番号を確認してください。"));
      return false;
    }
    if (FCloseRequested.load()) return false;
    if (MsLeft() <= 0) {
      *error = SocketError(QStringLiteral("サーバーが %1 秒以内に応答しませんでした "
                                          "(%2:%3)。サーバーの種類とポート番号を確認してください。")
                               .arg(FConnectTimeoutMs / 1000.0)
                               .arg(FTarget.host)
                               .arg(FTarget.port));
      return false;
    }
    // A TLS session may hold decrypted bytes while the socket is quiet.
    if (!(FTls && FTls->HasBuffered())) {
      pollfd p[2] = {{FSocket, wait, 0}, {FWake[0], POLLIN, 0}};
      if (::poll(p, 2, static_cast<int>(std::min<int64_t>(MsLeft(), kLoopMs))) < 0 && errno != EINTR) {
        *error = SocketError(TSocketErrorText::FromErrno(errno, FTarget.host, FTarget.port));
        return false;
      }
      if (p[1].revents) DrainWake(FWake[0]);
      if (!p[0].revents) continue;
    }
    // Never more than the head may hold: the verdict comes at the limit at the latest.
    char buffer[kReadScratch];
    const size_t room = static_cast<size_t>(TServerAnswer::kHeadLimit - received.size());
    const ssize_t n = ReceiveSome(buffer, std::min(sizeof buffer, room), &wait, &closed, error);
    if (n > 0) received.append(buffer, n);
    else if (n < 0 && !closed) return false;
  }
}

void TSourceLink::NoteProgress() {
  // For TCP, SIOCOUTQ counts what the peer has not acknowledged, sent or not.
  // The handshake's bytes are not part of the written total: never below 0.
  int queued = 0;
  if (::ioctl(FSocket, SIOCOUTQ, &queued) != 0) return;
  const uint64_t written = FWrittenTotal.load();
  FUnacknowledged = queued;
  const uint64_t acknowledged = written > static_cast<uint64_t>(queued) ? written - static_cast<uint64_t>(queued) : 0;
  // The server's system acknowledges whatever fits its receive buffer, read
  // or not; the right edge of the window it offers (acknowledged + window)
  // moves only when its program reads. Taken from one snapshot of the
  // connection, so the two parts agree.
  uint64_t progress = acknowledged;
  tcp_info info{};
  socklen_t len = sizeof info;
  if (::getsockopt(FSocket, IPPROTO_TCP, TCP_INFO, &info, &len) == 0 &&
      len >= offsetof(tcp_info, tcpi_snd_wnd) + sizeof info.tcpi_snd_wnd)
    progress = info.tcpi_bytes_acked + info.tcpi_snd_wnd;
  if (progress > FServerProgress.load()) FServerProgress = progress;
}

void TSourceLink::Run() {
  RaiseCurrentThreadPriority();  // live audio: like the capture and the encoder, where allowed
  QString error;
  bool methodUnknown = false;
  bool open = Open(FTarget.handshake, &methodUnknown, &error);
  if (!open && methodUnknown && !FTarget.fallbackHandshake.isEmpty() && !FCloseRequested.load()) {
    CloseSocket();
    open = Open(FTarget.fallbackHandshake, &methodUnknown, &error);
  }
  if (!open || !SendAll(FTarget.afterAnswer, &error)) {
    if (FCloseRequested.load()) FState = TState::Closed;
    Fail(true, error);
    // Closed at once, not when the link is reaped: the server sees the end now.
    CloseSocket();
    FFinished = true;
    return;
  }
  TState opening = TState::Opening;
  if (FState.compare_exchange_strong(opening, TState::Open) && FCallbacks.opened) FCallbacks.opened();

  int64_t closeDeadline = -1;
  int64_t holdSince = -1;  // when the oldest unsent byte was first seen
  while (FState.load() == TState::Open) {
    if (FCloseRequested.load() && closeDeadline < 0) closeDeadline = NowMs() + kCloseGraceMs;
    if (closeDeadline >= 0 && (FPending.load() == 0 || NowMs() >= closeDeadline)) break;
    if (FPending.load() > kQueueLimit) {
      Fail(false,
           SocketError(QStringLiteral("サーバーが送信に追いつきません。回線に対してビットレートが高すぎる可能"
                                      "性があります。ストリームページでビットレートを下げてください。")));
      break;
    }
    // Bytes go out in pieces of about a packet, or after a short hold at the
    // latest: a receiving system keeps accepting (and acknowledging) a stream
    // of tiny packets long after its program stopped reading, which would hide
    // a hung server from the stall rule.
    const int64_t pending = FPending.load();
    int timeout = kLoopMs;
    bool sendNow = false;
    if (pending <= 0) {
      holdSince = -1;
    } else {
      if (holdSince < 0) holdSince = NowMs();
      const int64_t held = NowMs() - holdSince;
      sendNow = pending >= kSendPiece || held >= kSendHoldMs || closeDeadline >= 0;
      if (!sendNow) timeout = static_cast<int>(std::min<int64_t>(kLoopMs, kSendHoldMs - held));
    }
    short events = POLLIN;
    // A TLS write that waits for the server's bytes (a renegotiation) is
    // retried when the socket becomes readable, not spun on writability.
    if (sendNow && !FWriteWaitsForRead) events |= POLLOUT;
    pollfd p[2] = {{FSocket, events, 0}, {FWake[0], POLLIN, 0}};
    const int ready = ::poll(p, 2, timeout);
    if (ready < 0 && errno != EINTR) {
      Fail(false, SocketError(TSocketErrorText::FromErrno(errno, FTarget.host, FTarget.port)));
      break;
    }
    if (p[1].revents) DrainWake(FWake[0]);
    const bool incoming = (p[0].revents & (POLLIN | POLLHUP | POLLERR)) || (FTls && FTls->HasBuffered());
    if (incoming && !DrainIncoming(&error)) {
      Fail(false, error);
      break;
    }
    const bool writable = (p[0].revents & POLLOUT) || (FWriteWaitsForRead && (p[0].revents & POLLIN));
    if (sendNow && writable) {
      FWriteWaitsForRead = false;
      if (!SendQueued(&error)) {
        Fail(false, error);
        break;
      }
      if (FPending.load() <= 0) holdSince = -1;
    }
    NoteProgress();
  }
  if (FState.load() == TState::Open) FState = TState::Closed;
  if (FTls) FTls->Shutdown();
  ::shutdown(FSocket, SHUT_RDWR);
  CloseSocket();
  FFinished = true;
}
