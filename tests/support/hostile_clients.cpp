/*
 * HostileClients opens all its connections in the constructor, in three groups: players first,
 * then idle clients, then slow ones. Each group numbers its clients from 0, so each group spreads
 * over the same source addresses. One dripper thread sends the slow clients' bytes until the
 * destructor stops it, joins it and closes every socket.
 */
#include "support/hostile_clients.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace {

// Spread over 127.0.0.2 to 127.0.0.9, as clients from several addresses; the
// test's own requests come from 127.0.0.1.
int Connect(quint16 port, int index) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  // The last address byte is 2 + index % 8, so index 10 gives 127.0.0.4.
  from.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 2 + index % 8);
  ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
  // A small receive buffer: a player that never reads fills it soon.
  const int small = 4096;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

HostileClients::HostileClients(quint16 port, int idle, int slow, int nonReading, int slowStepMs,
                               QByteArray nonReadingRequest)
    : FStepMs(slowStepMs) {
  for (int i = 0; i < nonReading; ++i) {
    const int fd = Connect(port, i);
    if (fd < 0) continue;
    ::send(fd, nonReadingRequest.constData(), nonReadingRequest.size(), MSG_NOSIGNAL);
    FAll.push_back(fd);
  }
  for (int i = 0; i < idle; ++i)
    if (const int fd = Connect(port, i); fd >= 0) FAll.push_back(fd);
  for (int i = 0; i < slow; ++i)
    if (const int fd = Connect(port, i); fd >= 0) {
      FAll.push_back(fd);
      FSlow.push_back(fd);
    }
  FConnected = static_cast<int>(FAll.size());
  FDripper = std::thread([this] {
    // The head never gets its blank line: after the 4000-byte pad the index wraps to the start, so
    // the request is never complete.
    const std::string head = "GET / HTTP/1.1\r\nHost: x\r\nUser-Agent: slow\r\nX-Pad: " + std::string(4000, 'a');
    size_t at = 0;
    while (!FStop.load()) {
      for (int fd : FSlow) ::send(fd, head.data() + (at % head.size()), 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      ++at;
      // Sleeping in 10 ms slices lets the destructor stop the thread within about 10 ms rather
      // than waiting out a whole step.
      for (int waited = 0; waited < FStepMs && !FStop.load(); waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
}

HostileClients::~HostileClients() {
  FStop = true;
  FDripper.join();
  for (int fd : FAll) ::close(fd);
}
