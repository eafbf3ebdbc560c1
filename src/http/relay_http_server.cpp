/*
 * Answers each GET with a stream of unknown size pulled from a player that the hooks open, or with
 * 503. On the event loop, Read takes pieces from Next and reports each one through Sent once it
 * has gone out. When Next has nothing yet, Read suspends the connection and records it; FWaker
 * resumes every recorded connection every 10 ms so that Read is asked again. Free calls Done and
 * lowers the player count. Once FStopping is set, every Read ends its stream.
 */
#include "http/relay_http_server.h"

#include <chrono>
#include <cstring>
#include <vector>

namespace {
constexpr auto kWakeEvery = std::chrono::milliseconds(10);
}  // namespace

struct TRelayHttpServer::TServed {
  TRelayHttpServer* Server;
  MHD_Connection* Connection;
  TRelayPlayer Player;
  size_t Pending = 0;  // handed to the server, counted once it has gone out
};

namespace {

TMhdServer::TLimits RelayLimits(const TRelayServerHooks& hooks) {
  TMhdServer::TLimits limits;
  limits.Connections = 256;
  // The idle time-out also serves as the write time-out; a value of zero or less falls back to 2
  // seconds.
  limits.IdleSeconds = static_cast<unsigned>(hooks.WriteTimeoutSeconds > 0 ? hooks.WriteTimeoutSeconds : 2);
  limits.MemoryPerConnection = 16 * 1024;
  // Required for the MHD_suspend_connection calls in Suspend.
  limits.SuspendResume = true;
  return limits;
}

}  // namespace

TRelayHttpServer::TRelayHttpServer(TRelayServerHooks hooks) : TMhdServer(RelayLimits(hooks)), FHooks(std::move(hooks)) {
  FWaker = std::thread([this] {
    while (!FEnded.load()) {
      std::this_thread::sleep_for(kWakeEvery);
      ResumeAll();
    }
  });
}

TRelayHttpServer::~TRelayHttpServer() {
  Stop();
  WaitUntilStopped();  // the daemon is gone: no player is suspended any more
  FEnded = true;
  FWaker.join();
}

void TRelayHttpServer::Suspend(MHD_Connection* connection) {
  std::lock_guard lock(FSuspendedLock);
  // Suspending and recording under one lock keeps ResumeAll from running between the two steps and
  // missing this connection.
  MHD_suspend_connection(connection);
  FSuspended.insert(connection);
}

void TRelayHttpServer::ResumeAll() {
  std::lock_guard lock(FSuspendedLock);
  for (MHD_Connection* c : FSuspended) MHD_resume_connection(c);
  FSuspended.clear();
}

void TRelayHttpServer::BeforeStop() {
  // Every player ends at its next read; suspended ones are woken until none is left.
  FStopping = true;
  // Ends after three rounds in a row (about 30 ms) find nothing suspended; any round that finds a
  // suspended player starts the count again.
  for (int calm = 0; calm < 3;) {
    bool any = false;
    {
      std::lock_guard lock(FSuspendedLock);
      any = !FSuspended.empty();
    }
    ResumeAll();
    calm = any ? 0 : calm + 1;
    std::this_thread::sleep_for(kWakeEvery);
  }
}

ssize_t TRelayHttpServer::Read(void* cls, uint64_t, char* buffer, size_t room) {
  auto* served = static_cast<TServed*>(cls);
  TRelayHttpServer* server = served->Server;
  try {
    // The server asks for more only once what it had has been written to the player.
    if (served->Pending > 0 && served->Player.Sent) served->Player.Sent(served->Pending);
    served->Pending = 0;
    if (server->FStopping.load()) return MHD_CONTENT_READER_END_WITH_ERROR;
    // Never asks for more than Piece bytes, even when libmicrohttpd offers more room.
    const size_t piece = std::min(room, server->FHooks.Piece);
    const long n = served->Player.Next(buffer, piece);
    if (n < 0) return MHD_CONTENT_READER_END_OF_STREAM;
    if (n == 0) {
      server->Suspend(served->Connection);
      // A return of 0 on a suspended connection means no data yet; once the waker resumes the
      // connection, libmicrohttpd calls Read again.
      return 0;
    }
    served->Pending = static_cast<size_t>(n);
    return n;
  } catch (...) {
    return MHD_CONTENT_READER_END_WITH_ERROR;
  }
}

void TRelayHttpServer::Free(void* cls) {
  auto* served = static_cast<TServed*>(cls);
  --served->Server->FPlayers;
  try {
    if (served->Player.Done) served->Player.Done();
  } catch (...) {
  }
  delete served;
}

MHD_Result TRelayHttpServer::Answer(MHD_Connection* connection, TRequest& request, const char*, const char*,
                                    const char*, size_t* uploadSize) {
  *uploadSize = 0;
  // Later calls for the same request find Started set and only return.
  if (request.Started) return MHD_YES;
  request.Started = true;
  std::optional<TRelayPlayer> player;
  // No player is opened while stopping or when Players are already being served; a throwing Open
  // counts as a refusal.
  if (!FStopping.load() && FPlayers.load() < FHooks.Players) {
    try {
      player = FHooks.Open();
    } catch (...) {
    }
  }
  if (!player) {
    MHD_Response* refused = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
    if (!refused) return MHD_NO;
    const MHD_Result queued = MHD_queue_response(connection, 503, refused);
    MHD_destroy_response(refused);
    return queued;
  }
  auto* served = new TServed{this, connection, std::move(*player)};
  ++FPlayers;
  MHD_Response* response =
      MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, FHooks.Piece, &TRelayHttpServer::Read, served,
                                        &TRelayHttpServer::Free);
  if (!response) {
    // Free lowers the count raised just above and calls Done, as if the response had ended.
    Free(served);
    return MHD_NO;
  }
  MHD_add_response_header(response, "Content-Type", served->Player.ContentType.c_str());
  const MHD_Result queued = MHD_queue_response(connection, 200, response);
  MHD_destroy_response(response);
  return queued;
}
