/*
 * Parses the MP3 program's command line into TGogoOptions, each option with its value. -opt alone
 * takes an optional group of letters; the others require a value, which is checked and stored,
 * with a later occurrence replacing an earlier one. The first bad argument stops the parse.
 */
#include "encoders/gogo_options.h"

#include <cstdlib>
#include <cstring>

namespace {

// Accepts only whole decimal numbers from 1 to 1000000; "" and "128k" fail.
bool ToInt(const char* text, int* out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!text[0] || *end || v <= 0 || v > 1000000) return false;
  *out = static_cast<int>(v);
  return true;
}

}  // namespace

bool ParseGogoOptions(int argc, char** argv, TGogoOptions* out, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string opt = argv[i];
    // "-opt" may stand last with nothing after it when no option letter is chosen.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (opt == "-opt") {
      // A following argument that starts with '-' is taken as the next option, so "-opt -b 128"
      // chooses no letters.
      if (value && value[0] != '-') {
        for (const char* c = value; *c; ++c) {
          if (*c == 'p') out->PsychoAcoustics = true;
          else if (*c == 'l') out->LowPass16k = true;
          else {
            *error = std::string("unknown -opt letter: ") + *c;
            return false;
          }
        }
        ++i;
      }
      continue;
    }
    // Every option other than -opt needs a value after it.
    if (!value) {
      *error = "missing value after " + opt;
      return false;
    }
    ++i;
    bool ok = true;
    if (opt == "-b") ok = ToInt(value, &out->Bitrate);
    else if (opt == "-sf") ok = ToInt(value, &out->SourceRate);
    else if (opt == "-df") ok = ToInt(value, &out->DestRate);
    else if (opt == "-m") {
      // strlen must be 1 because strchr would also match the terminating null of "jms".
      ok = std::strlen(value) == 1 && std::strchr("jms", value[0]);
      if (ok) out->Mode = value[0];
    } else {
      *error = "unknown option " + opt;
      return false;
    }
    if (!ok) {
      *error = "bad value for " + opt + ": " + value;
      return false;
    }
  }
  return true;
}
