/*
 * Builds the program, stream and reconnect settings from a key-value map of stored settings, using
 * the same defaults and exclusions that the pages use. Three small readers turn a key into text,
 * an int or a bool. The int and bool readers use their fallback only when the key is absent. The
 * results are plain value structs, and no state is kept between calls.
 */
#include "app/stored_settings.h"

namespace stored_settings {
namespace {

QString Text(const TSettingsValues& v, const char* id) { return v.value(QLatin1String(id)).toString(); }
int Int(const TSettingsValues& v, const char* id, int fallback) {
  const QVariant value = v.value(QLatin1String(id));
  // A key that is present but not numeric gives 0 from toInt, not the fallback; only a missing key
  // gives the fallback.
  return value.isValid() ? value.toInt() : fallback;
}
bool Bool(const TSettingsValues& v, const char* id, bool fallback) {
  const QVariant value = v.value(QLatin1String(id));
  return value.isValid() ? value.toBool() : fallback;
}

}  // namespace

TProgramInfo Program(const TSettingsValues& v) {
  TProgramInfo p;
  p.Server = Text(v, "Server/Server");
  p.Port = Int(v, "Server/Port", 8000);
  p.Password = Text(v, "Server/Password");
  // Any stored type other than 1 becomes 0, including a missing or unreadable one.
  p.Type = Int(v, "Server/Type", 0) == 1 ? 1 : 0;
  p.Title = Text(v, "Program/Title");
  p.Genre = Text(v, "Program/Genre");
  p.Explain = Text(v, "Program/Explain");
  p.URL = Text(v, "Program/URL");
  p.Mount = Text(v, "Program/Mount");
  p.DJ = Text(v, "Program/DJ");
  p.Charset = Text(v, "Program/Charset");
  p.ICQ = Text(v, "Program/ICQ");
  p.AIM = Text(v, "Program/AIM");
  p.IRC = Text(v, "Program/IRC");
  p.PublicServer = Bool(v, "Program/Public", true);
  return p;
}

TStreamChoices StreamChoices(const TSettingsValues& v, const TCurrentModes& available) {
  TStreamChoices c;
  // The format buttons are exclusive and take the stored flags in order
  // (MP3, Ogg, AAC, Opus, FLAC), so the last one set wins; with none set MP3
  // stays chosen.
  const bool flac = Bool(v, "Stream/UseFlac", false);
  // Each flag is read only when every later format is off, so with UseOgg and UseOpus both set,
  // opus is true and ogg is false.
  const bool opus = !flac && Bool(v, "Stream/UseOpus", false);
  const bool aac = !flac && !opus && Bool(v, "Stream/UseAAC", false);
  const bool ogg = !flac && !opus && !aac && Bool(v, "Stream/UseOgg", false);
  c.EncType1 = !aac && !ogg && !opus && !flac;
  c.EncType2 = ogg;
  c.EncType4 = opus;
  c.EncType5 = flac;
  const bool lame = available.Contains(TCurrentMode::cmLame);
  const bool gogo = available.Contains(TCurrentMode::cmMP3);
  const bool acm = available.Contains(TCurrentMode::cmACM);
  // A stored engine choice counts only when that engine is available, checked GOGO, then ACM, then
  // LAME. With no usable choice, the fallback prefers LAME, then GOGO, then ACM, and with nothing
  // available it is still LAME.
  if (gogo && Bool(v, "Stream/MP3UseGogo", false)) c.Engine = TMp3Engine::Gogo;
  else if (acm && Bool(v, "Stream/MP3UseACM", false)) c.Engine = TMp3Engine::ACM;
  else if (lame && Bool(v, "Stream/MP3UseLame", false)) c.Engine = TMp3Engine::Lame;
  else c.Engine = lame ? TMp3Engine::Lame : gogo ? TMp3Engine::Gogo : acm ? TMp3Engine::ACM : TMp3Engine::Lame;

  c.EncodeChannel = Int(v, "MP3Encode/Channel", 0);
  // A stored text selects the list entry with exactly that text; none, no selection.
  const QString rate = Text(v, "MP3Encode/SampleRate");
  c.EncodeSRate = stream_lists::Mp3SampleRates().contains(rate) ? rate : QString();
  const QString bitrate = Text(v, "MP3Encode/Bitrate");
  c.EncodeBrateIndex = stream_lists::Mp3BitrateIndex(bitrate);
  // An unknown bitrate gives index -1, and then the text stays empty.
  c.EncodeBrate = c.EncodeBrateIndex >= 0 ? stream_lists::Mp3Bitrates().at(c.EncodeBrateIndex) : QString();
  c.EncodeUsePsyAnalize = Bool(v, "MP3Encode/Phy", true);
  c.EncodeUseLPF = Bool(v, "MP3Encode/LPF", true);
  c.TrackQuality = Int(v, "OggEncode/Quality", 10);
  // These read through Text, so a missing key gives 0 rather than a default.
  c.ComboAACBit = Text(v, "AACEncode/Bitrate").toInt();
  c.ComboAACType = Int(v, "AACEncode/Type", 1);
  c.ComboOpusBit = Text(v, "OpusEncode/Bitrate").toInt();
  c.ComboFlacLevel = Text(v, "FlacEncode/Level").toInt();
  c.CheckSaveStreamWave = Bool(v, "Stream/WriteWave", false);
  c.CheckSaveStreamMP3 = Bool(v, "Stream/WriteEncoded", false);
  c.EditSaveStream = Text(v, "Stream/WriteFolder");
  c.SplitMode = Int(v, "Stream/WaveSplit", 0);
  c.SplitMinutes = Int(v, "Stream/WaveSplitMinutes", 60);
  return c;
}

TReconnectSettings Reconnect(const TSettingsValues& v) {
  // The defaults match TReconnectSettings: reconnect off, 10 seconds.
  return {Bool(v, "AutoConnect/ReconnectEnable", false), Int(v, "AutoConnect/ReconnectTime", 10)};
}

}  // namespace stored_settings
