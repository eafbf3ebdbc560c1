// The library's one export: the table that makes TLS sessions.

#include <memory>

#include "tls/openssl_session.h"

namespace {

// Returns null when Ready is false or anything threw, so no exception leaves the library.
TTlsSession* NewSession(int fd, const std::string& host, const std::string& pin) {
  try {
    auto session = std::make_unique<TOpenSslSession>(fd, host, pin);
    return session->Ready() ? session.release() : nullptr;
  } catch (...) {
    return nullptr;
  }
}

const TTlsModuleApi kApi = {TAVIREL_TLS_INTERFACE, &NewSession};

}  // namespace

// Any other interface version gets null instead of a table it could not read.
extern "C" __attribute__((visibility("default"))) const TTlsModuleApi* TavirelTlsModule(uint32_t interface) {
  return interface == TAVIREL_TLS_INTERFACE ? &kApi : nullptr;
}
