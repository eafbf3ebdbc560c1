#pragma once
// The music-file decoder library (libtavirel_decode.so), loaded from the
// program directory the first time it is needed and then kept loaded for the
// rest of the process. Until then the process maps none of FFmpeg's demuxer
// and decoder libraries.
//
// Threads: any. Loading is serialised; the table handed out never changes
// once loaded.

#include <string>

#include "decode/decode_module.h"

class TDecodeLibrary {
 public:
  static constexpr char kLibraryName[] = "libtavirel_decode.so";

  // The folder the library is looked for in; the running executable's own
  // folder until this is called. A library already loaded stays.
  static void SetProgramDir(const std::string& dir);
  // The library's function table, loading it on the first call. Null when it
  // cannot be loaded, with the reason (Japanese, for the user) in *error; a
  // later call tries again.
  static const TDecodeModuleApi* Api(std::string* error = nullptr);
};
