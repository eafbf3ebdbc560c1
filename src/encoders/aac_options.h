#pragma once
// Command line of the AAC program:
//   qaac --adts --cbr KBPS [--he] --raw - -o -
// Raw 16-bit little-endian stereo PCM at 44.1 kHz on stdin, AAC in ADTS
// frames on stdout (or the file after -o).

#include <string>

struct TAacOptions {
  int Bitrate = 128;  // kbit/s
  bool Adts = false;
  bool Raw = false;
  bool He = false;
  std::string Input;         // "-": stdin
  std::string Output = "-";  // "-": stdout
};

bool ParseAacOptions(int argc, char** argv, TAacOptions* out, std::string* error);
