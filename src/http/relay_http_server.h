#pragma once
// The playback side of offline mode's relay (see TRelayServerHooks), on
// libmicrohttpd: any GET is answered with the player's stream, piece by
// piece, until its source says the response ends or the player goes away.
// One event loop serves every player; a player with nothing to send yet is
// suspended (it holds no thread and costs no polling) and looked at again
// every few milliseconds. Connections that say nothing, and players that
// take nothing, are let go after WriteTimeoutSeconds.

#include <set>

#include "http/mhd_server.h"

class TRelayHttpServer : public TMhdServer {
 public:
  explicit TRelayHttpServer(TRelayServerHooks hooks);
  ~TRelayHttpServer() override;

 private:
  struct TServed;
  MHD_Result Answer(MHD_Connection* connection, TRequest& request, const char* path, const char* method,
                    const char* uploadData, size_t* uploadSize) override;
  void BeforeStop() override;
  static ssize_t Read(void* cls, uint64_t position, char* buffer, size_t room);  // event-loop thread
  static void Free(void* cls);                                                   // event-loop thread
  void Suspend(MHD_Connection* connection);
  void ResumeAll();

  const TRelayServerHooks FHooks;
  std::mutex FSuspendedLock;
  std::set<MHD_Connection*> FSuspended;
  std::atomic<bool> FStopping{false};
  std::atomic<bool> FEnded{false};
  std::atomic<int> FPlayers{0};
  std::thread FWaker;  // resumes suspended players every few milliseconds
};
