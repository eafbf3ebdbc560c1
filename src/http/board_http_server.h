#pragma once
// The message board's HTTP server (see TBoardServerHooks), on libmicrohttpd:
// the board faces the Internet, so one event loop serves every connection, a
// client that connects and says nothing, or sends its head a byte at a time,
// holds no worker, and limits per address and in all bound what strangers can
// take. Every request goes to the hooks on an event-loop thread; nothing they
// throw leaves that thread.

#include "http/mhd_server.h"

class TBoardHttpServer : public TMhdServer {
 public:
  explicit TBoardHttpServer(TBoardServerHooks hooks);
  ~TBoardHttpServer() override;

 private:
  MHD_Result Answer(MHD_Connection* connection, TRequest& request, const char* path, const char* method,
                    const char* uploadData, size_t* uploadSize) override;
  const TBoardServerHooks FHooks;
};
