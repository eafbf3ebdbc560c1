/*
 * Parses the AAC program's command line into TAacOptions, taking flags and option values in any
 * order, with a later value replacing an earlier one. After the loop it rejects every line that
 * does not ask for ADTS output of raw input from stdin.
 */
#include "encoders/aac_options.h"

#include <cstdlib>

bool ParseAacOptions(int argc, char** argv, TAacOptions* out, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--adts") out->Adts = true;
    else if (a == "--raw") out->Raw = true;
    else if (a == "--he") out->He = true;
    else if (a == "--cbr" || a == "-o") {
      // --cbr and -o need a following argument, which the loop then skips.
      if (i + 1 >= argc) {
        *error = "missing value after " + a;
        return false;
      }
      const std::string v = argv[++i];
      if (a == "-o") {
        out->Output = v;
        continue;
      }
      char* end = nullptr;
      const long kbps = std::strtol(v.c_str(), &end, 10);
      // Accepts whole numbers from 8 to 512; "12k" fails because `end` stops at the "k".
      if (v.empty() || *end || kbps < 8 || kbps > 512) {
        *error = "bad bit rate: " + v;
        return false;
      }
      out->Bitrate = static_cast<int>(kbps);
    } else if (a == "-" || a[0] != '-') {
      if (!out->Input.empty()) {
        *error = "more than one input: " + a;
        return false;
      }
      out->Input = a;
    } else {
      *error = "unknown option " + a;
      return false;
    }
  }
  // --he and --cbr are optional, but these three are required.
  if (!out->Adts || !out->Raw || out->Input != "-") {
    *error = "only --adts output of --raw input from stdin (-) is supported";
    return false;
  }
  return true;
}
