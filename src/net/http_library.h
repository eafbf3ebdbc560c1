#pragma once
// The HTTP library of ours (libtavirel_http.so: the message board's server,
// the relay's playback server, the HTTP client), loaded from the program
// directory the first time one of them is needed and then kept loaded.
// Threads: any.

#include <string>

#include "http/http_module.h"

class THttpLibrary {
 public:
  static constexpr char kLibraryName[] = "libtavirel_http.so";

  // The folder the library is looked for in; the running executable's own
  // folder until this is called.
  static void SetProgramDir(const std::string& dir);
  // The library's table, loading it on the first call. Null when it cannot
  // be loaded, with the reason (Japanese, for the user) in *error; a later
  // call tries again.
  static const THttpModuleApi* Api(std::string* error = nullptr);
};
