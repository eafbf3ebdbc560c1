#pragma once
// The message board's HTTP server (see TBoardServerHooks). Every request goes
// to the hooks on a connection thread; nothing they throw leaves that thread.

#include "http/httplib_server.h"

class TBoardHttpServer : public THttplibServer {
 public:
  explicit TBoardHttpServer(TBoardServerHooks hooks);

 private:
  const TBoardServerHooks FHooks;
};
