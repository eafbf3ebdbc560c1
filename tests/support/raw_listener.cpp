/*
 * Binds a TCP socket to loopback on a free port, then either stops there (NeverAccept, or
 * NeverRead with no Reply) or starts a poll loop on its own thread that accepts, greets, records
 * and answers connections. The loop and the Wait methods share FConnections under FLock. Every
 * change to it notifies FChanged, and the Wait methods block on FChanged with a condition on the
 * first connection only. Stop wakes the loop by writing one byte to the pipe, joins the thread,
 * then closes every descriptor. Stop is also the failure path of Start and runs from the
 * destructor, so it has to cope with a setup that stopped halfway.
 */
#include "support/raw_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <algorithm>
#include <map>

RawListener::~RawListener() { Stop(); }

bool RawListener::Start(bool ipv6, TMode mode) {
  FListenFd = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (FListenFd < 0) return false;
  sockaddr_storage storage{};
  socklen_t len = 0;
  if (ipv6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
    a->sin6_family = AF_INET6;
    a->sin6_addr = in6addr_loopback;
    len = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&storage);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    len = sizeof *a;
  }
  // The address is zeroed, so its port is 0 and the kernel picks a free one; getsockname then
  // reads back the port it chose.
  if (bind(FListenFd, reinterpret_cast<sockaddr*>(&storage), len) != 0 ||
      listen(FListenFd, mode == TMode::NeverAccept ? 0 : 16) != 0 ||
      getsockname(FListenFd, reinterpret_cast<sockaddr*>(&storage), &len) != 0) {
    Stop();
    return false;
  }
  FPort = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                     : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
  if (mode == TMode::NeverAccept) {
    // Fill the accept queue: the kernel then drops further SYNs and their connects hang.
    FFillerFd = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // This connection takes the one backlog slot, so later connects find the queue full.
    return connect(FFillerFd, reinterpret_cast<sockaddr*>(&storage), len) == 0;
  }
  FMode = mode;
  // With nothing to send, no thread is needed: the kernel completes connects into the backlog and
  // nobody ever reads them.
  if (mode == TMode::NeverRead && Reply.isEmpty()) return true;
  // The pipe has to exist before the thread starts, because Run polls its read end and Stop writes
  // to its write end.
  if (pipe2(FWakeFd, O_CLOEXEC) != 0) {
    Stop();
    return false;
  }
  FThread = std::thread([this] { Run(); });
  return true;
}

void RawListener::Stop() {
  if (FWakeFd[1] >= 0) {
    const char c = 0;
    (void)!write(FWakeFd[1], &c, 1);
  }
  // Joining before the closes means the thread never polls a descriptor that is already closed.
  if (FThread.joinable()) FThread.join();
  for (int* fd : {&FListenFd, &FFillerFd, &FWakeFd[0], &FWakeFd[1]}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

void RawListener::Run() {
  std::map<int, size_t> clients;  // fd -> connection index
  for (;;) {
    // Rebuilt on every turn because clients changes. Index 0 is the wake pipe, 1 is the listener,
    // and 2 onward are the clients in fd order.
    std::vector<pollfd> fds = {{FWakeFd[0], POLLIN, 0}, {FListenFd, POLLIN, 0}};
    // NeverRead: only a hang-up is looked for.
    const short events = FMode == TMode::NeverRead ? 0 : POLLIN;
    for (const auto& [fd, index] : clients) fds.push_back({fd, events, 0});
    // A failed poll, such as one cut short by a signal, is simply retried.
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    // Any event on the wake pipe ends the loop, whether a byte or a hang-up.
    if (fds[0].revents) break;
    if (fds[1].revents & POLLIN) {
      const int fd = accept4(FListenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        if (!Reply.isEmpty()) (void)!send(fd, Reply.constData(), Reply.size(), MSG_NOSIGNAL);
        std::lock_guard<std::mutex> lock(FLock);
        // Connection indexes follow accept order, so index 0, which every Wait method watches, is
        // the first client accepted.
        clients[fd] = FConnections.size();
        FConnections.emplace_back();
        FChanged.notify_all();
      }
    }
    for (size_t i = 2; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      if (FMode == TMode::NeverRead) {
        if (fds[i].revents & (POLLHUP | POLLERR)) {
          std::lock_guard<std::mutex> lock(FLock);
          FConnections[clients[fds[i].fd]].closed = true;
          close(fds[i].fd);
          clients.erase(fds[i].fd);
          FChanged.notify_all();
        }
        continue;
      }
      char buffer[16384];
      const ssize_t n = recv(fds[i].fd, buffer, sizeof buffer, 0);
      std::lock_guard<std::mutex> lock(FLock);
      const size_t index = clients[fds[i].fd];
      Connection& c = FConnections[index];
      if (n > 0) {
        c.bytes.append(buffer, n);
        // Bytes that arrive after an HTTP reply get that connection's follow-up. For example, with
        // FollowUps {"", "X"}, connection 1's next send gets "X" and is closed, while connection 0
        // keeps recording.
        if (c.answered && index < static_cast<size_t>(FollowUps.size()) && !FollowUps[index].isEmpty()) {
          const QByteArray& late = FollowUps[index];
          (void)!send(fds[i].fd, late.constData(), late.size(), MSG_NOSIGNAL);
          c.closed = true;
          close(fds[i].fd);
          clients.erase(fds[i].fd);
        } else if (const auto reply = HttpReplyFor(index, c)) {
          (void)!send(fds[i].fd, reply->constData(), reply->size(), MSG_NOSIGNAL);
          c.answered = true;
          // An empty reply closes the connection even when KeepOpenAfterReply is set.
          if (!KeepOpenAfterReply || reply->isEmpty()) {
            c.closed = true;
            close(fds[i].fd);
            clients.erase(fds[i].fd);
          }
        }
      } else {
        c.closed = true;
        close(fds[i].fd);
        clients.erase(fds[i].fd);
      }
      FChanged.notify_all();
    }
  }
  // Only the sockets are closed here. FConnections is kept, so Received still works after Stop.
  for (const auto& [fd, index] : clients) close(fd);
}

std::optional<QByteArray> RawListener::HttpReplyFor(size_t index, const Connection& c) const {
  // A closed or already answered connection gets nothing, so each connection gets at most one HTTP
  // reply.
  if (HttpReplies.isEmpty() || c.closed || c.answered || !c.bytes.contains("\r\n\r\n")) return std::nullopt;
  // Indexes past the end reuse the last reply. For example, with 2 replies, connection 5 gets
  // HttpReplies[min(5, 1)], which is the second one.
  return HttpReplies[static_cast<qsizetype>(std::min<size_t>(index, HttpReplies.size() - 1))];
}

std::optional<QByteArray> RawListener::WaitForRequest(int timeoutMs) {
  std::unique_lock<std::mutex> lock(FLock);
  const bool arrived = FChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    return !FConnections.empty() && FConnections[0].bytes.contains("\r\n\r\n");
  });
  if (!arrived) return std::nullopt;
  const QByteArray& bytes = FConnections[0].bytes;
  // The cut ends just after the empty line, so any body bytes that came in the same read are left
  // out.
  return bytes.left(bytes.indexOf("\r\n\r\n") + 4);
}

QByteArray RawListener::WaitForBytes(int bytes, int timeoutMs) {
  std::unique_lock<std::mutex> lock(FLock);
  FChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    return !FConnections.empty() && (FConnections[0].bytes.size() >= bytes || FConnections[0].closed);
  });
  // On timeout this still returns whatever the first connection delivered, which may be less than
  // `bytes`.
  return FConnections.empty() ? QByteArray() : FConnections[0].bytes;
}

bool RawListener::WaitForClose(int timeoutMs) {
  std::unique_lock<std::mutex> lock(FLock);
  return FChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return !FConnections.empty() && FConnections[0].closed; });
}

int RawListener::Connections() const {
  std::lock_guard<std::mutex> lock(FLock);
  return static_cast<int>(FConnections.size());
}

QByteArray RawListener::Received(int index) const {
  std::lock_guard<std::mutex> lock(FLock);
  return index < static_cast<int>(FConnections.size()) ? FConnections[index].bytes : QByteArray();
}
