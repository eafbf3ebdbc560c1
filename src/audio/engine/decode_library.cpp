/*
 * Routes both calls to one function-local module object that keeps the library for the process, so
 * a folder set before the first Api call decides where loading looks.
 */
#include "audio/engine/decode_library.h"

#include "platform/program_module.h"

namespace {

TProgramModule<TDecodeModuleApi>& Module() {
  // A function-local static is initialised once, even when several threads call at the same time.
  static TProgramModule<TDecodeModuleApi> module(TDecodeLibrary::kLibraryName, "TavirelDecodeModule",
                                                 TAVIREL_DECODE_INTERFACE, "音楽ファイルを読むための");
  return module;
}

}  // namespace

void TDecodeLibrary::SetProgramDir(const std::string& dir) { Module().SetDir(dir); }

const TDecodeModuleApi* TDecodeLibrary::Api(std::string* error) { return Module().Load(error); }
