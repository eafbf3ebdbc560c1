#pragma once
// The TLS library of ours (libtavirel_tls.so, on OpenSSL), loaded from the
// program directory the first time a connection asks for TLS and then kept
// loaded. Threads: any.

#include <string>

#include "tls/tls_module.h"

class TTlsLibrary {
 public:
  static constexpr char kLibraryName[] = "libtavirel_tls.so";

  // The folder the library is looked for in; the running executable's own
  // folder until this is called.
  static void SetProgramDir(const std::string& dir);
  // The library's table, loading it on the first call. Null when it cannot
  // be loaded, with the reason (Japanese, for the user) in *error; a later
  // call tries again.
  static const TTlsModuleApi* Api(std::string* error = nullptr);
};
