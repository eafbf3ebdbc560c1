#pragma once
// Opening one of our own libraries from the program directory and binding its
// entry points by name. Header-only and free of Qt, like unique_handle.h, so
// that every loader of ours (the in-process MP3 encoder, the music-file
// decoder) shares it without linking a library of ours.

#include <dlfcn.h>

#include <string>

#include "platform/unique_handle.h"

// Opens `name` from `dir` with every symbol bound at once and kept local to
// the library. On failure: an invalid handle, the loader's reason in *error.
inline TUniqueLibrary OpenProgramLibrary(const std::string& dir, const char* name, std::string* error) {
  const std::string path = dir + '/' + name;
  TUniqueLibrary handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!handle && error) {
    const char* why = dlerror();
    *error = why ? std::string(why) : "cannot load " + path;
  }
  return handle;
}

// Resolves one entry point; the name of a missing one is added to *missing
// (comma-separated), so that a caller can refuse a partial library whole.
template <typename T>
bool BindSymbol(void* handle, const char* name, T* out, std::string* missing) {
  *out = reinterpret_cast<T>(dlsym(handle, name));
  if (!*out) *missing += (missing->empty() ? "" : ", ") + std::string(name);
  return *out != nullptr;
}
