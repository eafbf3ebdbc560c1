#include "audio/engine/decode_library.h"

#include <filesystem>
#include <mutex>

#include "platform/program_library.h"

namespace {

struct TLoaderState {
  std::mutex lock;
  std::string dir;  // empty: the executable's folder
  const TDecodeModuleApi* api = nullptr;
};

TLoaderState& State() {
  static TLoaderState state;
  return state;
}

std::string ExecutableDir() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : self.parent_path().string();
}

}  // namespace

void TDecodeLibrary::SetProgramDir(const std::string& dir) {
  TLoaderState& s = State();
  const std::lock_guard<std::mutex> hold(s.lock);
  s.dir = dir;
}

const TDecodeModuleApi* TDecodeLibrary::Api(std::string* error) {
  TLoaderState& s = State();
  const std::lock_guard<std::mutex> hold(s.lock);
  if (s.api) return s.api;
  const std::string dir = s.dir.empty() ? ExecutableDir() : s.dir;
  const auto fail = [&](const std::string& why) -> const TDecodeModuleApi* {
    if (error)
      *error = std::string("音楽ファイルを読むためのライブラリ ") + kLibraryName + " を読み込めません (" +
               why + ")";
    return nullptr;
  };
  std::string why;
  TUniqueLibrary handle = OpenProgramLibrary(dir, kLibraryName, &why);
  if (!handle) return fail(why);
  TDecodeModuleEntry entry = nullptr;
  std::string missing;
  if (!BindSymbol(handle.Get(), "TavirelDecodeModule", &entry, &missing)) return fail("lacks " + missing);
  const TDecodeModuleApi* api = entry(TAVIREL_DECODE_INTERFACE);
  // A library of another build speaks another interface: use none of it.
  if (!api || api->Interface != TAVIREL_DECODE_INTERFACE) return fail("interface version differs");
  // Kept loaded until the process ends: streams opened through it may still
  // be read by other threads while static objects are destroyed.
  handle.Release();
  s.api = api;
  return api;
}
