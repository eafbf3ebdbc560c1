/*
 * Scans the arguments once and needs both the given numeric flag and a lone "-" (stdin input); any
 * other argument is an error. "--version" returns success at once, but only if no bad argument
 * came before it, and it leaves Value unchecked. If the flag is repeated, its last value wins.
 */
#include "encoders/ogg_options.h"

#include <cstdlib>

bool ParseOggOptions(int argc, char** argv, const std::string& flag, int lowest, int highest, TOggOptions* out,
                     std::string* error) {
  bool haveValue = false, haveInput = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--version") {
      out->Version = true;
      return true;
    }
    if (a == "-") {
      haveInput = true;
    } else if (a == flag) {
      if (i + 1 >= argc) {
        *error = "missing value after " + a;
        return false;
      }
      const std::string v = argv[++i];
      char* end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      // strtol leaves end at the first character it could not parse, so "12k" fails on *end. The
      // range check runs on the long before narrowing to int, so a huge value cannot wrap into
      // range.
      if (v.empty() || *end || n < lowest || n > highest) {
        *error = "bad value for " + flag + ": " + v + " (" + std::to_string(lowest) + ".." +
                 std::to_string(highest) + ")";
        return false;
      }
      out->Value = static_cast<int>(n);
      haveValue = true;
    } else {
      *error = "unknown option " + a;
      return false;
    }
  }
  if (!haveValue || !haveInput) {
    *error = "needs " + flag + " and - (raw input from stdin)";
    return false;
  }
  return true;
}
