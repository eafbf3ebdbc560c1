/*
 * Both entry points share one module object built on first use, so calling SetProgramDir before
 * the first Api call decides where loading looks.
 */
#include "net/http_library.h"

#include "platform/program_module.h"

namespace {

TProgramModule<THttpModuleApi>& Module() {
  static TProgramModule<THttpModuleApi> module(THttpLibrary::kLibraryName, "TavirelHttpModule",
                                               TAVIREL_HTTP_INTERFACE, "HTTP のための");
  return module;
}

}  // namespace

void THttpLibrary::SetProgramDir(const std::string& dir) { Module().SetDir(dir); }

const THttpModuleApi* THttpLibrary::Api(std::string* error) { return Module().Load(error); }
