#pragma once
// The interface of libtavirel_http.so: the program's HTTP servers (the
// message board, the playback side of offline mode's relay) and its small
// HTTP client. The library carries cpp-httplib and, through it, the TLS
// libraries; the program loads it from its directory the first time one of
// these is needed, so a run that uses none of them never maps them.
//
// The library is built with the program and speaks C++: one export,
// TavirelHttpModule, hands out the table for the interface version the caller
// was built with. Hooks are called on the servers' connection threads;
// whatever they throw is caught there and ends that request only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#define TAVIREL_HTTP_INTERFACE 2

// A server that serves on the thread that calls Listen, until Stop.
class THttpServer {
 public:
  virtual ~THttpServer() = default;
  // Binds `host`:`port` (0: a free port); the port bound, or -1.
  virtual int Bind(const std::string& host, int port) = 0;
  // Serves until Stop; returns then (or at once when not bound).
  virtual void Listen() = 0;
  // Any thread; reaches only a server that is already listening.
  virtual void Stop() = 0;
  virtual bool IsRunning() const = 0;
};

struct THttpRequestView {
  std::string Method;
  std::string Path;
  std::string Query;  // after '?', as sent
  std::string Body;
  std::string Cookie;
  std::string RemoteAddress;
};

struct THttpAnswer {
  int Status = 200;
  std::string ContentType;
  std::string Body;
  std::vector<std::string> SetCookies;  // whole Set-Cookie values
};

// The message board's server: event-driven (idle and slow clients hold no
// thread), with connection limits per address and in all and an idle
// time-out; form bodies above MaxBody are refused unread (the connection then
// closes) and multipart forms are refused. Threads: event loops (1 or 2).
struct TBoardServerHooks {
  int Threads = 2;
  int Backlog = 128;
  size_t MaxBody = 0;
  std::function<THttpAnswer(const THttpRequestView&)> Handle;
  std::function<THttpAnswer()> TooLarge;
  std::function<THttpAnswer()> RefusedWrite;
};

// One player of the relay's playback: the stream's type and where its bytes
// come from.
struct TRelayPlayer {
  std::string ContentType;
  // Pool thread of this player: fills at most `room` bytes of `piece`; the
  // count (0: nothing yet, ask again), or -1 when the response ends.
  std::function<long(char* piece, size_t room)> Next;
  std::function<void(size_t bytes)> Sent;  // after a piece has been written to the player
  std::function<void()> Done;              // once, when the response has ended
};

// The relay's playback server: one pool thread per player (at most Players);
// a player that takes nothing for WriteTimeoutSeconds is let go.
struct TRelayServerHooks {
  int Players = 8;
  int WriteTimeoutSeconds = 2;
  size_t Piece = 128;
  // A player's request; nothing when players are not allowed (answered 503).
  std::function<std::optional<TRelayPlayer>()> Open;
};

struct THttpModuleApi {
  uint32_t Interface;  // TAVIREL_HTTP_INTERFACE
  THttpServer* (*NewBoardServer)(const TBoardServerHooks& hooks);
  THttpServer* (*NewRelayServer)(const TRelayServerHooks& hooks);
  // A plain-HTTP GET; the status and the body, nothing when no answer came
  // within `timeoutSeconds` per step.
  std::optional<std::pair<int, std::string>> (*Get)(const std::string& host, int port,
                                                    const std::string& target, int timeoutSeconds);
};
