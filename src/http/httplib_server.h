#pragma once
// What both of the library's servers share: a cpp-httplib server behind the
// program's THttpServer. Subclasses register their routes in their constructor.

#include <httplib.h>

#include "http/http_module.h"

class THttplibServer : public THttpServer {
 public:
  // `backlog`: the listening socket's queue (cpp-httplib's own is 5, which
  // loses requests when many clients connect at once); 0 keeps it.
  explicit THttplibServer(int backlog = 0);

  int Bind(const std::string& host, int port) override;
  void Listen() override;
  void Stop() override;
  bool IsRunning() const override;

 protected:
  httplib::Server FServer;

 private:
  const int FBacklog;
};
