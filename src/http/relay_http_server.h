#pragma once
// The playback side of offline mode's relay (see TRelayServerHooks): any GET
// is answered with the player's stream, piece by piece, until its source
// says the response ends or the player goes away.

#include "http/httplib_server.h"

class TRelayHttpServer : public THttplibServer {
 public:
  explicit TRelayHttpServer(TRelayServerHooks hooks);

 private:
  const TRelayServerHooks FHooks;
};
