#pragma once
// A snapshot of the Stream page's choices, taken on the main thread when a
// broadcast starts. Field names follow the page's controls.

#include <QString>
#include <QStringList>

enum class TMp3Engine { Gogo, Lame, ACM };

struct TStreamChoices {
  bool EncType1 = true;   // MP3
  bool EncType2 = false;  // Ogg Vorbis
  bool EncType4 = false;  // Ogg Opus
  bool EncType5 = false;  // Ogg FLAC; none of these: AAC
  TMp3Engine Engine = TMp3Engine::Lame;

  int EncodeChannel = 0;           // 0 mono, 1 stereo
  QString EncodeSRate = "44100";   // Hz, as shown
  int EncodeBrateIndex = 6;        // index into the bit-rate list
  QString EncodeBrate = "56";      // kbit/s, as shown
  bool EncodeUsePsyAnalize = true;
  bool EncodeUseLPF = true;

  int TrackQuality = 80;   // -10..100, quality = position / 100
  int ComboAACBit = 16;    // kbit/s
  int ComboAACType = 1;    // 0 HE, 1 LC (the one a real encoder here makes)
  int ComboOpusBit = 96;   // kbit/s
  int ComboFlacLevel = 5;  // compression level 0..8

  bool CheckSaveStreamWave = false;
  bool CheckSaveStreamMP3 = false;
  QString EditSaveStream;  // folder
  int SplitMode = 0;        // WAVE parts: 0 none, 1 every SplitMinutes, 2 at each full hour
  int SplitMinutes = 60;
};

// The choices of the Stream page's MP3 lists, in their order.
namespace stream_lists {
// MPEG audio stops at 320 kbit/s; older settings name that last entry "360"
// (see Mp3BitrateIndex), so it keeps its place in the list.
inline QStringList Mp3Bitrates() {
  return {"8", "16", "24", "32", "40", "48", "56", "64", "80", "96", "112", "128", "160", "192", "256", "320"};
}
// The list entry a stored bit-rate text selects: the entry with exactly that
// text, "360" of older settings the last entry (320); -1 when none matches.
inline int Mp3BitrateIndex(const QString& stored) {
  const QStringList list = Mp3Bitrates();
  if (stored == QLatin1String("360")) return static_cast<int>(list.size()) - 1;
  return static_cast<int>(list.indexOf(stored));
}
inline QStringList Mp3SampleRates() { return {"44100", "22050", "16000"}; }
// Opus: from speech-grade mono-like rates to transparent stereo.
inline QStringList OpusBitrates() { return {"32", "48", "64", "80", "96", "112", "128", "160", "192", "256"}; }
// FLAC compression levels: the sound is the same, only size and CPU differ.
inline QStringList FlacLevels() { return {"0", "1", "2", "3", "4", "5", "6", "7", "8"}; }
}  // namespace stream_lists
