/*
 * Accepts one HTTP connection on a loopback port and returns the request's header text. The
 * constructor binds an ephemeral port and starts Serve on an async task that waits on the FGo
 * promise; Request sets how long to wait for a client and releases it, then blocks on the result.
 * Serve reads the header, holds holdMs, sends a fixed 200 reply and closes. The destructor
 * releases a task Request never started, with FStop set so it returns at once.
 */
#include "support/raw_http_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testenv {

RawHttpListener::RawHttpListener(int holdMs) {
  FFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The zeroed port lets the kernel choose one, which getsockname reads back into FPort.
  bind(FFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(FFd, 4);
  socklen_t len = sizeof a;
  getsockname(FFd, reinterpret_cast<sockaddr*>(&a), &len);
  FPort = ntohs(a.sin_port);
  FResult = std::async(std::launch::async, [this, holdMs] { return Serve(holdMs); });
}

RawHttpListener::~RawHttpListener() {
  FStop = true;
  // FStarted keeps set_value from running twice; Request itself releases the promise, so it is for
  // one use.
  if (!FStarted) {
    FStarted = true;
    FGo.set_value();
  }
  if (FResult.valid()) FResult.wait();
  close(FFd);
}

std::optional<std::string> RawHttpListener::Request(int waitMs) {
  FWaitMs = waitMs;
  FStarted = true;
  FGo.set_value();
  return FResult.get();
}

std::optional<std::string> RawHttpListener::Serve(int holdMs) {
  // FWaitMs is written before set_value and read only after this wait, so the promise orders the
  // two threads.
  FGo.get_future().wait();
  pollfd p{FFd, POLLIN, 0};
  if (FStop || poll(&p, 1, FWaitMs) <= 0) return std::nullopt;
  const int c = accept4(FFd, nullptr, nullptr, SOCK_CLOEXEC);
  if (c < 0) return std::nullopt;
  std::string got;
  char buf[4096];
  // Reads until the blank line that ends the headers, giving up after 3 s without data; a body is
  // not read.
  while (got.find("\r\n\r\n") == std::string::npos) {
    pollfd q{c, POLLIN, 0};
    if (poll(&q, 1, 3000) <= 0) break;
    const ssize_t n = read(c, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  // Holds the reply for holdMs in 10 ms steps, cut short when the destructor sets FStop.
  for (int waited = 0; waited < holdMs && !FStop; waited += 10) usleep(10000);
  const char reply[] = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nOK";
  // sizeof reply - 1 leaves out the terminating zero; MSG_NOSIGNAL avoids SIGPIPE when the client
  // has already gone.
  send(c, reply, sizeof reply - 1, MSG_NOSIGNAL);
  close(c);
  return got;
}

}  // namespace testenv
