#pragma once
// A snapshot of the Stream page's choices, taken on the main thread when a
// broadcast starts. Field names follow the page's controls.

#include <QString>

enum class TMp3Engine { Gogo, Lame, ACM };

struct TStreamChoices {
  bool EncType1 = true;   // MP3
  bool EncType2 = false;  // Ogg Vorbis; neither: AAC
  TMp3Engine Engine = TMp3Engine::Lame;

  int EncodeChannel = 0;           // 0 mono, 1 stereo
  QString EncodeSRate = "44100";   // Hz, as shown
  int EncodeBrateIndex = 6;        // index into the bit-rate list
  QString EncodeBrate = "56";      // kbit/s, as shown
  bool EncodeUsePsyAnalize = true;
  bool EncodeUseLPF = true;

  int TrackQuality = 80;   // -10..100, quality = position / 100
  int ComboAACBit = 16;    // kbit/s
  int ComboAACType = 0;    // 0 HE, 1 LC

  bool CheckSaveStreamWave = false;
  bool CheckSaveStreamMP3 = false;
  QString EditSaveStream;  // folder
};
