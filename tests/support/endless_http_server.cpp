/*
 * EndlessHttpServer binds a loopback socket on a port the kernel picks. An accept thread polls
 * that socket every 50 ms until FStop is set and starts one detached Serve thread per connection.
 * FActive counts those threads, so the destructor can wait for all of them after joining the
 * accept thread.
 */
#include "support/endless_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

EndlessHttpServer::EndlessHttpServer(QByteArray contentType) : FContentType(std::move(contentType)) {
  FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(FListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::listen(FListen, 16);
  socklen_t len = sizeof addr;
  ::getsockname(FListen, reinterpret_cast<sockaddr*>(&addr), &len);
  // The bind used port 0, which lets the kernel choose; getsockname reads the chosen port back.
  FPort = ntohs(addr.sin_port);
  FAccept = std::thread([this] {
    while (!FStop.load()) {
      pollfd p{FListen, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      ++FConnections;
      // FActive is raised before the thread starts, so the destructor cannot see zero while a
      // Serve thread is still about to run.
      ++FActive;
      std::thread(&EndlessHttpServer::Serve, this, fd).detach();
    }
  });
}

EndlessHttpServer::~EndlessHttpServer() {
  FStop = true;
  FAccept.join();
  ::close(FListen);
  while (FActive.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void EndlessHttpServer::Serve(int fd) {
  // The request is read up to its blank line and otherwise ignored.
  QByteArray request;
  char buf[4096];
  while (!request.contains("\r\n\r\n") && !FStop.load()) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    request.append(buf, n);
  }
  const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: " + FContentType + "\r\nConnection: close\r\n\r\n";
  ::send(fd, head.constData(), head.size(), MSG_NOSIGNAL);
  QByteArray chunk(64 * 1024, 'a');
  // Every 64th byte is a newline, so the body reads as lines of 63 'a's.
  for (int i = 0; i < chunk.size(); i += 64) chunk[i] = '\n';
  while (!FStop.load()) {
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    if (p.revents & (POLLERR | POLLHUP)) break;
    const ssize_t n = ::send(fd, chunk.constData(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    // A full send buffer does not end the connection: the loop polls again until the client reads
    // or goes away.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n <= 0) break;
    FSent += n;
  }
  ::close(fd);
  ++FClosed;
  --FActive;
}
