#include "http/relay_http_server.h"

#include <vector>

TRelayHttpServer::TRelayHttpServer(TRelayServerHooks hooks) : FHooks(std::move(hooks)) {
  const int players = FHooks.Players;
  // An endless response holds its pool thread: one per player.
  FServer.new_task_queue = [players] { return new httplib::ThreadPool(players); };
  FServer.set_keep_alive_max_count(1);
  // A player that takes nothing for this long is let go (and stopping never waits longer for it).
  FServer.set_write_timeout(FHooks.WriteTimeoutSeconds, 0);
  FServer.Get(".*", [this](const httplib::Request&, httplib::Response& res) {
    std::optional<TRelayPlayer> player;
    try {
      player = FHooks.Open();
    } catch (...) {
    }
    if (!player) {
      res.status = 503;
      return;
    }
    // The provider and the releaser share the player; one buffer serves all its pieces.
    struct TServed {
      TRelayPlayer player;
      std::vector<char> piece;
    };
    auto served = std::make_shared<TServed>(TServed{std::move(*player), std::vector<char>(FHooks.Piece)});
    res.set_content_provider(
        served->player.ContentType,
        [served](size_t, httplib::DataSink& sink) {
          try {
            const long n = served->player.Next(served->piece.data(), served->piece.size());
            if (n < 0) return false;
            if (n == 0) return true;
            if (!sink.write(served->piece.data(), static_cast<size_t>(n))) return false;
            if (served->player.Sent) served->player.Sent(static_cast<size_t>(n));
            return true;
          } catch (...) {
            return false;
          }
        },
        [served](bool) {
          try {
            if (served->player.Done) served->player.Done();
          } catch (...) {
          }
        });
  });
}
