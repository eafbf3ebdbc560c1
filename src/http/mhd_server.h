#pragma once
// What both of the library's servers share: a libmicrohttpd daemon behind the
// program's THttpServer. One event loop (epoll) serves every connection, so
// idle or slow clients cost a little memory each and hold no thread; limits
// per address and in all, an idle time-out and a memory cap per connection
// keep what they can take bounded. Subclasses answer the requests.

#include <microhttpd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "http/http_module.h"

class TMhdServer : public THttpServer {
 public:
  struct TLimits {
    int Backlog = 128;
    unsigned Connections = 512;       // in all
    unsigned PerAddress = 0;          // 0: no limit
    unsigned IdleSeconds = 10;        // no byte either way for this long closes a connection
    size_t MemoryPerConnection = 32 * 1024;  // request head and buffers
    unsigned Threads = 1;             // event loops
    bool SuspendResume = false;
  };

  explicit TMhdServer(TLimits limits);
  ~TMhdServer() override;
  TMhdServer(const TMhdServer&) = delete;
  TMhdServer& operator=(const TMhdServer&) = delete;

  int Bind(const std::string& host, int port) override;
  void Listen() override;
  void Stop() override;
  bool IsRunning() const override;

 protected:
  // What MHD keeps for a connection: the raw request target and the body as
  // it arrives. Reset for each request of a kept-alive connection.
  struct TRequest {
    std::string Target;  // as sent, query included
    std::string Body;
    bool Started = false;
    bool Refused = false;
  };

  // Event-loop thread: MHD's access handler with the request's state.
  // `path` is the target's path, percent-decoded, without the query.
  virtual MHD_Result Answer(MHD_Connection* connection, TRequest& request, const char* path, const char* method,
                            const char* uploadData, size_t* uploadSize) = 0;
  // Called before the daemon stops (connections that are suspended must be resumed).
  virtual void BeforeStop() {}

  MHD_Daemon* Daemon() const { return FDaemon; }
  // Waits until a Listen that runs has returned; a subclass calls it (after
  // Stop) first thing in its destructor, before its own members go.
  void WaitUntilStopped();

  static std::string RemoteAddress(MHD_Connection* connection);
  static std::string Header(MHD_Connection* connection, const char* name);

 private:
  static MHD_Result Access(void* cls, MHD_Connection* connection, const char* url, const char* method,
                           const char* version, const char* uploadData, size_t* uploadSize, void** state);
  static void* UriLog(void* cls, const char* uri, MHD_Connection* connection);
  static void Completed(void* cls, MHD_Connection* connection, void** state, MHD_RequestTerminationCode code);
  static void Connection(void* cls, MHD_Connection* connection, void** socketContext,
                         MHD_ConnectionNotificationCode code);

  const TLimits FLimits;
  int FListenFd = -1;
  MHD_Daemon* FDaemon = nullptr;
  mutable std::mutex FLock;
  std::condition_variable FChanged;
  bool FStopRequested = false;
  bool FRunning = false;
};
