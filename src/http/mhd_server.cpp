/*
 * Puts a libmicrohttpd daemon behind the THttpServer calls: Bind makes the listening socket
 * itself, Listen hands it to a daemon started with the stored limits and then blocks until Stop,
 * and the destructor waits for Listen to return. FLock and FChanged guard FStopRequested and
 * FRunning, which tie Stop, Listen and WaitUntilStopped together. Each connection's TRequest is
 * made and deleted by the connection notification, cleared at each request's start and end, and
 * passed by Access to the subclass's Answer.
 */
#include "http/mhd_server.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

TMhdServer::TMhdServer(TLimits limits) : FLimits(limits) {}

// If Listen is serving on another thread, this returns only after the daemon has stopped; a socket
// still held here was bound but never given to a daemon.
TMhdServer::~TMhdServer() {
  Stop();
  WaitUntilStopped();
  if (FListenFd >= 0) ::close(FListenFd);  // bound but never served
}

void TMhdServer::WaitUntilStopped() {
  std::unique_lock lock(FLock);
  FChanged.wait(lock, [this] { return !FRunning; });
}

// Host and port must be numeric, so nothing is looked up by name; an empty host binds every local
// address, and port 0 lets the kernel choose, which getsockname then reports.
int TMhdServer::Bind(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.empty() ? nullptr : host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
    return -1;
  int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  if (fd >= 0) {
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (found->ai_family == AF_INET6) {
      const int zero = 0;  // "::" takes IPv4 clients too
      ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
    }
    if (::bind(fd, found->ai_addr, found->ai_addrlen) != 0 || ::listen(fd, FLimits.Backlog) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  if (fd < 0) return -1;
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
  const int boundPort = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                                    : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  // A second Bind replaces the earlier socket and closes it.
  if (FListenFd >= 0) ::close(FListenFd);
  FListenFd = fd;
  return boundPort;
}

void TMhdServer::Listen() {
  {
    std::lock_guard lock(FLock);
    // Returns at once when nothing is bound or Stop came first; FRunning stays false, so
    // WaitUntilStopped does not block.
    if (FListenFd < 0 || FStopRequested) return;
  }
  unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD;
  if (FLimits.SuspendResume) flags |= MHD_ALLOW_SUSPEND_RESUME;
  MHD_Daemon* daemon = MHD_start_daemon(
      flags, 0, nullptr, nullptr, &TMhdServer::Access, this,
      MHD_OPTION_LISTEN_SOCKET, FListenFd,
      MHD_OPTION_CONNECTION_LIMIT, FLimits.Connections,
      MHD_OPTION_PER_IP_CONNECTION_LIMIT, FLimits.PerAddress,
      MHD_OPTION_CONNECTION_TIMEOUT, FLimits.IdleSeconds,
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, FLimits.MemoryPerConnection,
      MHD_OPTION_THREAD_POOL_SIZE, FLimits.Threads > 1 ? FLimits.Threads : 0u,
      MHD_OPTION_URI_LOG_CALLBACK, &TMhdServer::UriLog, this,
      MHD_OPTION_NOTIFY_COMPLETED, &TMhdServer::Completed, this,
      MHD_OPTION_NOTIFY_CONNECTION, &TMhdServer::Connection, this,
      MHD_OPTION_END);
  std::unique_lock lock(FLock);
  // When the daemon fails to start, FListenFd stays set and the destructor closes it.
  if (!daemon) return;
  FListenFd = -1;  // the daemon owns and closes it
  FDaemon = daemon;
  FRunning = true;
  FChanged.notify_all();
  // Blocks here until Stop; the lock is dropped before BeforeStop and MHD_stop_daemon so that Stop
  // and IsRunning on other threads are not held up while the daemon shuts down.
  FChanged.wait(lock, [this] { return FStopRequested; });
  lock.unlock();
  BeforeStop();
  MHD_stop_daemon(daemon);
  lock.lock();
  FDaemon = nullptr;
  FRunning = false;
  FChanged.notify_all();
}

void TMhdServer::Stop() {
  std::lock_guard lock(FLock);
  FStopRequested = true;
  FChanged.notify_all();
}

bool TMhdServer::IsRunning() const {
  std::lock_guard lock(FLock);
  // Turns false as soon as Stop is requested, before the daemon has actually stopped.
  return FRunning && !FStopRequested;
}

std::string TMhdServer::RemoteAddress(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (!info || !info->client_addr) return {};
  char text[INET6_ADDRSTRLEN] = {};
  const sockaddr* a = info->client_addr;
  if (a->sa_family == AF_INET)
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, text, sizeof text);
  else if (a->sa_family == AF_INET6)
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr, text, sizeof text);
  // For any other address family the buffer stays zeroed, so the result is empty.
  return text;
}

std::string TMhdServer::Header(MHD_Connection* connection, const char* name) {
  const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
  return value ? value : "";
}

// Each connection owns one TRequest for its whole life (created when it is
// accepted, deleted when it closes), so that nothing is lost when a client
// goes away in the middle of a request.
void TMhdServer::Connection(void*, MHD_Connection*, void** socketContext, MHD_ConnectionNotificationCode code) {
  if (code == MHD_CONNECTION_NOTIFY_STARTED) {
    *socketContext = new (std::nothrow) TRequest;
  } else {
    delete static_cast<TRequest*>(*socketContext);
    *socketContext = nullptr;
  }
}

void* TMhdServer::UriLog(void*, const char* uri, MHD_Connection* connection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  auto* request = info ? static_cast<TRequest*>(info->socket_context) : nullptr;
  if (!request) return nullptr;
  *request = TRequest{};
  // A failed allocation leaves Target empty instead of throwing into libmicrohttpd.
  try {
    request->Target = uri ? uri : "";
  } catch (...) {
  }
  return request;
}

void TMhdServer::Completed(void*, MHD_Connection*, void** state, MHD_RequestTerminationCode) {
  // Clears Target and Body after each request, so an idle kept-alive connection holds no old body.
  if (auto* request = static_cast<TRequest*>(*state)) *request = TRequest{};
}

MHD_Result TMhdServer::Access(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                              const char* uploadData, size_t* uploadSize, void** state) {
  auto* request = static_cast<TRequest*>(*state);
  if (!request) return MHD_NO;  // no memory for the connection: close it
  // Any exception from Answer closes the connection instead of unwinding through libmicrohttpd.
  try {
    return static_cast<TMhdServer*>(cls)->Answer(connection, *request, url ? url : "", method, uploadData, uploadSize);
  } catch (...) {
    return MHD_NO;
  }
}
