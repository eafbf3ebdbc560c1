#pragma once
// One run-time module of ours (a library in the program directory with one
// entry point that hands out a function table), loaded the first time it is
// needed and then kept loaded for the rest of the process: objects made
// through it may still be used by other threads while static objects are
// destroyed. Until then the process maps none of the libraries it needs.
//
// Threads: any. Loading is serialised; the table handed out never changes
// once loaded. Header-only, like program_library.h.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

#include "platform/program_library.h"

// `Api` has a member `Interface`; the entry point is
// `const Api* entry(uint32_t interface)`.
template <typename Api>
class TProgramModule {
 public:
  // `purpose` begins the message of a failed load:
  // "<purpose>ライブラリ <library> を読み込めません (<reason>)".
  TProgramModule(const char* library, const char* entry, uint32_t interface, const char* purpose)
      : FLibrary(library), FEntry(entry), FInterface(interface), FPurpose(purpose) {}

  // The folder the library is looked for in; the running executable's own
  // folder until this is called. A library already loaded stays.
  void SetDir(const std::string& dir) {
    const std::lock_guard<std::mutex> hold(FLock);
    FDir = dir;
  }

  // The table, loading the library on the first call. Null when it cannot be
  // loaded, with the reason (Japanese, for the user) in *error; a later call
  // tries again.
  const Api* Load(std::string* error) {
    const std::lock_guard<std::mutex> hold(FLock);
    if (FApi) return FApi;
    const auto fail = [this, error](const std::string& reason) -> const Api* {
      if (error)
        *error = std::string(FPurpose) + "ライブラリ " + FLibrary + " を読み込めません (" + reason + ")";
      return nullptr;
    };
    std::string reason;
    TUniqueLibrary handle = OpenProgramLibrary(FDir.empty() ? ExecutableDir() : FDir, FLibrary, &reason);
    if (!handle) return fail(reason);
    const Api* (*entry)(uint32_t) = nullptr;
    std::string missing;
    if (!BindSymbol(handle.Get(), FEntry, &entry, &missing)) return fail("lacks " + missing);
    const Api* api = entry(FInterface);
    // A library of another build speaks another interface: use none of it.
    if (!api || api->Interface != FInterface) return fail("interface version differs");
    handle.Release();
    FApi = api;
    return api;
  }

 private:
  static std::string ExecutableDir() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : self.parent_path().string();
  }

  const char* const FLibrary;
  const char* const FEntry;
  const uint32_t FInterface;
  const char* const FPurpose;
  std::mutex FLock;
  std::string FDir;  // empty: the executable's folder
  const Api* FApi = nullptr;
};
