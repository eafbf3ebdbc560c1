#pragma once
// Command line of the Ogg encoder programs:
//   ogg_opus --bitrate KBPS -      Opus at KBPS kbit/s
//   ogg_flac --level N -           FLAC at compression level N (0..8)
// Raw 16-bit little-endian stereo PCM at 44.1 kHz on stdin, the Ogg stream on
// stdout. --version prints the library version and ends.

#include <string>

struct TOggOptions {
  int Value = 0;       // the one number: kbit/s or compression level
  bool Version = false;
};

// `flag` is "--bitrate" or "--level"; the value must lie in [lowest, highest].
bool ParseOggOptions(int argc, char** argv, const std::string& flag, int lowest, int highest, TOggOptions* out,
                     std::string* error);
