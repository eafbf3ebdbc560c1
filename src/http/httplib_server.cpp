#include "http/httplib_server.h"

#include <sys/socket.h>

THttplibServer::THttplibServer(int backlog) : FBacklog(backlog) {}

int THttplibServer::Bind(const std::string& host, int port) {
  // The listening socket is noted as it is made and its backlog raised once bound.
  int listenFd = -1;
  FServer.set_socket_options([&listenFd](socket_t fd) {
    httplib::default_socket_options(fd);
    listenFd = fd;
  });
  int bound = -1;
  if (port == 0)
    bound = FServer.bind_to_any_port(host);
  else if (FServer.bind_to_port(host, port))
    bound = port;
  FServer.set_socket_options(httplib::default_socket_options);
  if (bound <= 0) return -1;
  if (FBacklog > 0 && listenFd >= 0) ::listen(listenFd, FBacklog);
  return bound;
}

void THttplibServer::Listen() {
  try {
    FServer.listen_after_bind();
  } catch (...) {
    // A failing server ends its own serving only.
  }
}

void THttplibServer::Stop() { FServer.stop(); }

bool THttplibServer::IsRunning() const { return FServer.is_running(); }
