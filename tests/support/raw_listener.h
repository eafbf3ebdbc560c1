#pragma once
// A loopback TCP listener that records what clients send, byte for byte, on
// a thread of its own (so it works while the test's main thread is blocked in
// a connect or a write). Optionally answers each connection once with a
// fixed reply, or accepts nothing at all, so that further connects hang
// (their SYNs are dropped while the one-entry accept queue is full).

#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class RawListener {
 public:
  enum class TMode { Record, NeverAccept };

  RawListener() = default;
  ~RawListener();
  RawListener(const RawListener&) = delete;
  RawListener& operator=(const RawListener&) = delete;

  // Listens on 127.0.0.1 (or ::1 with ipv6) on a free port. False on failure.
  bool Start(bool ipv6 = false, TMode mode = TMode::Record);
  void Stop();
  quint16 Port() const { return FPort; }

  // Sent to every client right after it connects (e.g. "OK2\r\n").
  QByteArray Reply;

  // Waits until the first connection delivered at least `bytes` bytes, or
  // closed, or timeoutMs passed; returns what it delivered so far.
  QByteArray WaitForBytes(int bytes, int timeoutMs = 5000);
  // Waits until the first connection was closed by the client.
  bool WaitForClose(int timeoutMs = 5000);
  int Connections() const;
  // Everything received on connection `index`.
  QByteArray Received(int index = 0) const;

 private:
  struct Connection {
    QByteArray bytes;
    bool closed = false;
  };
  void Run();

  int FListenFd = -1;
  int FFillerFd = -1;
  int FWakeFd[2] = {-1, -1};
  quint16 FPort = 0;
  std::thread FThread;
  mutable std::mutex FLock;
  std::condition_variable FChanged;
  std::vector<Connection> FConnections;
};
