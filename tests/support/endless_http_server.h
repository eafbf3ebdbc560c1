#pragma once
// A hostile HTTP server on 127.0.0.1: answers every request with a 200 status
// and a body that never ends (plain bytes, no length), written as fast as the
// client takes them, until the client goes away. It counts what it managed to
// send, which bounds what any client can have read or buffered.

#include <QByteArray>
#include <atomic>
#include <thread>

class EndlessHttpServer {
 public:
  // `contentType` goes into every answer's headers.
  explicit EndlessHttpServer(QByteArray contentType = "text/plain");
  ~EndlessHttpServer();
  EndlessHttpServer(const EndlessHttpServer&) = delete;
  EndlessHttpServer& operator=(const EndlessHttpServer&) = delete;

  quint16 Port() const { return FPort; }
  // Body bytes accepted by the kernel for all clients so far.
  qint64 BytesSent() const { return FSent.load(); }
  int Connections() const { return FConnections.load(); }
  // Connections whose client has closed them.
  int Closed() const { return FClosed.load(); }

 private:
  void Serve(int fd);  // one thread per client
  int FListen = -1;
  quint16 FPort = 0;
  QByteArray FContentType;
  std::thread FAccept;
  std::atomic<bool> FStop{false};
  std::atomic<qint64> FSent{0};
  std::atomic<int> FConnections{0}, FClosed{0};
  std::atomic<int> FActive{0};
};
