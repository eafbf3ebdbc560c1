/*
 * Keeps one process-wide loader for the TLS module, built on first use; a directory set before the
 * first Api call is where loading looks.
 */
#include "net/tls_library.h"

#include "platform/program_module.h"

namespace {

TProgramModule<TTlsModuleApi>& Module() {
  static TProgramModule<TTlsModuleApi> module(TTlsLibrary::kLibraryName, "TavirelTlsModule",
                                              TAVIREL_TLS_INTERFACE, "暗号化通信 (TLS) のための");
  return module;
}

}  // namespace

void TTlsLibrary::SetProgramDir(const std::string& dir) { Module().SetDir(dir); }

const TTlsModuleApi* TTlsLibrary::Api(std::string* error) { return Module().Load(error); }
