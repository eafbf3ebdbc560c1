#pragma once
// Command line of the GOGO-style MP3 program:
//   ZadaVarede -b KBPS -m j|m|s -sf SOURCE_HZ -df DEST_HZ -opt [p][l]
// Raw 16-bit little-endian stereo PCM at SOURCE_HZ on stdin, MP3 on stdout.

#include <string>

struct TGogoOptions {
  int Bitrate = 128;          // kbit/s
  char Mode = 'j';            // j joint stereo, s stereo, m mono (stereo input is mixed down)
  int SourceRate = 44100;     // Hz
  int DestRate = 44100;       // Hz
  bool PsychoAcoustics = false;
  bool LowPass16k = false;
};

// False with `error` set when the line cannot be used.
bool ParseGogoOptions(int argc, char** argv, TGogoOptions* out, std::string* error);
