// The library's one export: the table of its servers and its client.

#include <httplib.h>

#include "http/board_http_server.h"
#include "http/relay_http_server.h"

namespace {

// Any exception thrown while building the board server becomes nullptr, so nothing thrown crosses
// the library's boundary.
THttpServer* NewBoardServer(const TBoardServerHooks& hooks) {
  try {
    return new TBoardHttpServer(hooks);
  } catch (...) {
    return nullptr;
  }
}

THttpServer* NewRelayServer(const TRelayServerHooks& hooks) {
  try {
    return new TRelayHttpServer(hooks);
  } catch (...) {
    return nullptr;
  }
}

// Uses the same time-out for connecting, reading and writing; a failed request or any exception
// gives nullopt, otherwise the status and the body.
std::optional<std::pair<int, std::string>> Get(const std::string& host, int port, const std::string& target,
                                               int timeoutSeconds) {
  try {
    httplib::Client client(host, port);
    client.set_connection_timeout(timeoutSeconds);
    client.set_read_timeout(timeoutSeconds);
    client.set_write_timeout(timeoutSeconds);
    auto res = client.Get(target);
    if (!res) return std::nullopt;
    return std::make_pair(res->status, res->body);
  } catch (...) {
    return std::nullopt;
  }
}

const THttpModuleApi kApi = {TAVIREL_HTTP_INTERFACE, &NewBoardServer, &NewRelayServer, &Get};

}  // namespace

// Hands out kApi only when the caller was built with the same interface version as the library;
// any other version gets nullptr.
extern "C" __attribute__((visibility("default"))) const THttpModuleApi* TavirelHttpModule(
    uint32_t interface) {
  return interface == TAVIREL_HTTP_INTERFACE ? &kApi : nullptr;
}
