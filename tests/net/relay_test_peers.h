#pragma once
// The peers of the offline relay's tests: a source client and a player, each
// on a thread of its own, over plain loopback sockets and cpp-httplib.

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace relay_peers {

using namespace std::chrono_literals;

// Polls `done` every 10 ms for up to `ms`; returns done().
inline bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
  return done();
}

inline int Connect(quint16 port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
    close(fd);
    return -1;
  }
  return fd;
}

inline bool SendAll(int fd, const QByteArray& b) {
  qsizetype done = 0;
  while (done < b.size()) {
    const ssize_t n = send(fd, b.constData() + done, static_cast<size_t>(b.size() - done), MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += n;
  }
  return true;
}

// A source client on its own thread: the head, then (once told to go) the
// payload in 4 KiB pieces every 40 ms (several times real time for these bit
// rates), then close.
class SourceClient {
 public:
  SourceClient(quint16 port, QByteArray head, QByteArray payload, bool keepOpen = false, bool go = true)
      : FFd(Connect(port)), FGo(go) {
    if (FFd < 0) return;
    FThread = std::thread([this, head, payload, keepOpen] {
      FOk = SendAll(FFd, head);
      while (!FGo && !FStop) std::this_thread::sleep_for(5ms);
      for (qsizetype at = 0; FOk && at < payload.size() && !FStop; at += 4096) {
        FOk = SendAll(FFd, payload.mid(at, 4096));
        std::this_thread::sleep_for(40ms);
      }
      FSent = true;
      while (keepOpen && !FStop) std::this_thread::sleep_for(10ms);
      shutdown(FFd, SHUT_WR);
    });
  }
  ~SourceClient() {
    FStop = true;
    if (FThread.joinable()) FThread.join();
    if (FFd >= 0) close(FFd);
  }
  bool Connected() const { return FFd >= 0; }
  void Go() { FGo = true; }
  bool Sent() const { return FSent; }
  bool Ok() const { return FOk; }
  // What the relay answered, read after the head was sent.
  QByteArray Reply(int bytes) {
    QByteArray r;
    char c;
    while (r.size() < bytes && recv(FFd, &c, 1, 0) == 1) r.append(c);
    return r;
  }

 private:
  int FFd;
  std::thread FThread;
  std::atomic<bool> FStop{false}, FSent{false}, FOk{false}, FGo;
};

// A player reading the relay's response body on its own thread until it has
// `want` bytes (or the connection ends or it is told to stop).
class Player {
 public:
  Player(quint16 port, size_t want) {
    FThread = std::thread([this, port, want] {
      httplib::Client c("127.0.0.1", port);
      c.set_read_timeout(30, 0);
      c.Get(
          "/",
          [this](const httplib::Response& r) {
            std::lock_guard lock(FLock);
            FType = r.get_header_value("Content-Type");
            return true;
          },
          [this, want](const char* d, size_t n) {
            std::lock_guard lock(FLock);
            FBody.append(d, static_cast<qsizetype>(n));
            return static_cast<size_t>(FBody.size()) < want && !FStop;
          });
      FDone = true;
    });
  }
  ~Player() {
    FStop = true;
    FThread.join();
  }
  QByteArray Body() const {
    std::lock_guard lock(FLock);
    return FBody;
  }
  std::string Type() const {
    std::lock_guard lock(FLock);
    return FType;
  }
  bool Done() const { return FDone; }

 private:
  mutable std::mutex FLock;
  QByteArray FBody;
  std::string FType;
  std::atomic<bool> FStop{false}, FDone{false};
  std::thread FThread;
};

}  // namespace relay_peers
