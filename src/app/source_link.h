#pragma once
// One source connection's socket and the thread that drives it. Plain C++:
// TSourceConnection owns links and turns their callbacks into Qt signals.
//
// The thread connects (bounded), sends the handshake, reads the server's
// answer and judges it (TServerAnswer; bounded in time and size), sends what
// follows an accepted answer (the SHOUTcast headers), then loops: it sends
// queued bytes as the system takes them and reads and discards what the
// server sends. Close() asks it to finish: bytes still queued get a second to
// leave, then the socket is closed and the thread ends by itself.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <thread>

#include "app/server_answer.h"

class TTlsClient;

struct TSourceTarget {
  QString host;                 // name or address (IPv6 without brackets)
  quint16 port = 0;
  bool ipv6 = false;            // connect over IPv6 (else IPv4 only)
  QByteArray handshake;         // sent as soon as the connection is up
  TServerAnswer::TProtocol protocol = TServerAnswer::TProtocol::Icecast;  // how the answer is judged
  QByteArray afterAnswer;       // sent once the server accepted the handshake
  uint32_t bytesPerSecond = 0;  // the stream's rate, 0 when unknown: sizes the send buffer
  bool tls = false;             // speak TLS after the connect
  QByteArray pinnedSha256;      // "AB:CD:..." of the server's certificate; empty: the system's authorities
  QByteArray fallbackHandshake; // sent on a second connection when the server does not know the method
};

class TSourceLink {
 public:
  enum class TState { Opening, Open, Failed, Closed };
  struct TCallbacks {
    std::function<void()> opened;                                   // connection thread
    std::function<void(bool whileOpening, const QString&)> failed;  // connection thread, once
    // Connection thread, right before `failed`, when the server's TLS
    // certificate was refused: not trusted (changed false) or not the pinned one.
    std::function<void(const QByteArray& fingerprint, bool changed)> certificateRefused;
  };

  // Most bytes the queue may hold; a larger backlog is a failure (the stall
  // watch normally ends the connection long before this).
  static constexpr int64_t kQueueLimit = 32 << 20;

  TSourceLink(TSourceTarget target, int connectTimeoutMs, TCallbacks callbacks);
  ~TSourceLink();  // closes and joins
  TSourceLink(const TSourceLink&) = delete;
  TSourceLink& operator=(const TSourceLink&) = delete;

  void Start();
  void Write(const QByteArray& bytes);  // any thread
  void Close();                         // any thread; never waits
  bool Finished() const { return FFinished.load(); }

  TState State() const { return FState.load(); }
  int64_t Pending() const { return FPending.load(); }
  uint64_t WrittenTotal() const { return FWrittenTotal.load(); }
  // Bytes handed to the system that the server's side has not acknowledged
  // yet, looked up by the connection thread after each pass of its loop (at
  // least five times a second).
  int64_t Unacknowledged() const { return FUnacknowledged.load(); }
  // Grows only when the server takes data (see TSendProgress::server).
  uint64_t ServerProgress() const { return FServerProgress.load(); }
  // Bytes handed to Write so far (accepted while open).
  uint64_t OfferedTotal() const { return FOffered.load(); }
  int64_t TakeSendSize() { return FSendSize.exchange(0); }
  // The method of the handshake the server accepted ("PUT", "SOURCE"); empty
  // before that, and for a SHOUTcast login.
  QByteArray AcceptedMethod() const;

  // The send buffer asked of the system for a stream of this rate: about two
  // seconds of it, at least 16 KiB.
  static int SendBufferFor(uint32_t bytesPerSecond);

 private:
  void Run();
  // Connects, starts TLS where asked, sends `handshake` and judges the
  // answer; *methodUnknown tells a refusal of the method itself.
  bool Open(const QByteArray& handshake, bool* methodUnknown, QString* error);
  bool Connect(QString* error);
  bool StartTls(QString* error);
  void CloseSocket();
  bool SendAll(const QByteArray& bytes, QString* error);
  // Reads the answer to the handshake; true when the server accepted it.
  bool AwaitAnswer(TServerAnswer::TProtocol protocol, bool* methodUnknown, QString* error);
  // One read of the socket (or the TLS session) without waiting: bytes read,
  // 0 when nothing is there yet (*wait: what to poll for), -1 when the server
  // closed (*closed) or the socket failed (*error).
  ssize_t ReceiveSome(char* buffer, size_t size, short* wait, bool* closed, QString* error);
  bool SendQueuedTls(QString* error);
  // Takes `n` sent bytes off the queue and counts them.
  void Account(ssize_t n);
  QString TlsFailure() const;  // what the user is told when the session broke
  // Publishes what the server has acknowledged and taken (connection thread).
  void NoteProgress();
  // Sends what it can without waiting; false on a socket error.
  bool SendQueued(QString* error);
  bool DrainIncoming(QString* error);  // false when the server closed or failed
  // After a go-ahead that was only "100 Continue": the server's first bytes
  // on air, judged as the final answer to the PUT. False (and *error) when
  // they refuse the broadcast after all.
  bool HearLateAnswer(const char* bytes, ssize_t n, bool closed, QString* error);
  void Fail(bool whileOpening, const QString& text);
  void Wake();
  int64_t MsLeft() const;

  const TSourceTarget FTarget;
  const int FConnectTimeoutMs;
  const TCallbacks FCallbacks;
  int FSocket = -1;
  std::unique_ptr<TTlsClient> FTls;  // with tls, on FSocket
  std::atomic<int> FMethod{0};       // 0 none, 1 PUT, 2 SOURCE
  bool FAwaitingFinal = false;  // connection thread: see HearLateAnswer
  bool FWriteWaitsForRead = false;  // connection thread: the TLS session must read before it writes
  QByteArray FLateAnswer;
  // The server's certificate was refused while opening (connection thread only).
  bool FCertificateRefused = false;
  bool FRefusedChanged = false;
  QByteArray FRefusedFingerprint;
  int FWake[2] = {-1, -1};
  std::thread FThread;
  std::mutex FLock;               // guards FQueue
  std::deque<QByteArray> FQueue;  // FQueue.front() is partly sent up to FFrontSent
  qsizetype FFrontSent = 0;
  std::atomic<TState> FState{TState::Opening};
  std::atomic<bool> FCloseRequested{false};
  std::atomic<bool> FFinished{false};
  std::atomic<int64_t> FPending{0};
  std::atomic<uint64_t> FWrittenTotal{0};
  std::atomic<int64_t> FSendSize{0};
  std::atomic<int64_t> FUnacknowledged{0};
  std::atomic<uint64_t> FServerProgress{0};
  std::atomic<uint64_t> FOffered{0};
  int64_t FDeadlineMs = 0;
};
