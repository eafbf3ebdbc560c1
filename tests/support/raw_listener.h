#pragma once
// A loopback TCP listener that records what clients send, byte for byte, on
// a thread of its own (so it works while the test's main thread is blocked in
// a connect or a write). Optionally it greets each connection with a fixed
// reply, or answers an HTTP request once its head has arrived and closes.
// NeverAccept fills its one-entry accept queue, so further connects hang
// (their SYNs are dropped); NeverRead lets connects succeed but reads nothing,
// so a sender's buffers fill and its writes stall (with a Reply set, it
// accepts, greets and only then stops reading).

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class RawListener {
 public:
  enum class TMode { Record, NeverAccept, NeverRead };

  RawListener() = default;
  ~RawListener();
  RawListener(const RawListener&) = delete;
  RawListener& operator=(const RawListener&) = delete;

  // Listens on 127.0.0.1 (or ::1 with ipv6) on a free port. False on failure.
  bool Start(bool ipv6 = false, TMode mode = TMode::Record);
  void Stop();
  quint16 Port() const { return FPort; }

  // Set before Start. Sent to every client right after it connects (e.g. "OK2\r\n").
  QByteArray Reply;
  // What a streaming server answers a source that it takes.
  static QByteArray IcecastOk() { return "HTTP/1.0 200 OK\r\n\r\n"; }
  static QByteArray ShoutcastOk() { return "OK2\r\nicy-caps:11\r\n\r\n"; }
  // Set before Start. When not empty: connection i gets HttpReplies[i] (the
  // last one for all later connections) once its request head (up to the
  // empty line) has arrived, and is then closed.
  QList<QByteArray> HttpReplies;
  // Set before Start: a connection stays open after its (non-empty) HTTP
  // reply and goes on recording, as a server that took a source does.
  bool KeepOpenAfterReply = false;
  // Set before Start, with KeepOpenAfterReply: connection i, once it sends
  // more after its reply, gets FollowUps[i] (when there is a non-empty one)
  // and is closed, as a proxy relays its server's late answer.
  QList<QByteArray> FollowUps;
  static QByteArray HttpOk() { return "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nOK"; }

  // Waits until the first connection delivered at least `bytes` bytes, or
  // closed, or timeoutMs passed; returns what it delivered so far.
  QByteArray WaitForBytes(int bytes, int timeoutMs = 5000);
  // Waits until the first connection was closed by the client.
  bool WaitForClose(int timeoutMs = 5000);
  // The head of the first connection's request (up to and including the
  // empty line), or nothing when none arrived within timeoutMs.
  std::optional<QByteArray> WaitForRequest(int timeoutMs = 5000);
  int Connections() const;
  // Everything received on connection `index`.
  QByteArray Received(int index = 0) const;

 private:
  struct Connection {
    QByteArray bytes;
    bool closed = false;
    bool answered = false;
  };
  // The HTTP reply for a connection whose head has arrived, if it gets one.
  std::optional<QByteArray> HttpReplyFor(size_t index, const Connection& c) const;
  void Run();

  TMode FMode = TMode::Record;
  int FListenFd = -1;
  int FFillerFd = -1;
  int FWakeFd[2] = {-1, -1};
  quint16 FPort = 0;
  std::thread FThread;
  mutable std::mutex FLock;
  std::condition_variable FChanged;
  std::vector<Connection> FConnections;
};
