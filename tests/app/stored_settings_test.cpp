// What a run without windows reads from the settings file for the Stream
// page: bit rate, AAC type and MP3 engine, from a fresh install and from
// files older versions wrote.
#include "app/stored_settings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/settings_store.h"

namespace {

// Writes the ini text as settings.ini only when the array is non-null, so a null array stands for
// a fresh install with no file. The load passes Stream/MP3UseLame with a default of true.
TSettingsValues Load(const QTemporaryDir& dir, const QByteArray& ini) {
  if (!ini.isNull()) {
    QFile f(dir.filePath("settings.ini"));
    if (f.open(QIODevice::WriteOnly)) f.write(ini);
  }
  return TSettingsStore(dir.path(), false).Load({{"Stream/MP3UseLame", true}});
}

}  // namespace

TEST(StoredSettings, StreamChoicesFromFreshAndOlderFiles) {
  const TCurrentModes all{TCurrentMode::cmMP3, TCurrentMode::cmLame, TCurrentMode::cmACM, TCurrentMode::cmOgg,
                          TCurrentMode::cmAAC};
  // Each case holds the ini text, the encoders available, then the expected bit-rate index and
  // text, AAC type and MP3 engine. An index of -1 with an empty text means the stored rate is not
  // in the list.
  const struct {
    const char* name;
    QByteArray ini;  // null: no file
    TCurrentModes available;
    int brateIndex;
    const char* brate;
    int aacType;
    TMp3Engine engine;
  } cases[] = {
      {"fresh install", QByteArray(), all, 3, "32", 1, TMp3Engine::Lame},
      {"older 360", "[MP3Encode]\r\nBitrate=360\r\n", all, 15, "320", 1, TMp3Engine::Lame},
      {"320", "[MP3Encode]\r\nBitrate=320\r\n", all, 15, "320", 1, TMp3Engine::Lame},
      {"not in the list", "[MP3Encode]\r\nBitrate=33\r\n", all, -1, "", 1, TMp3Engine::Lame},
      {"stored HE stays (the start refuses it)", "[AACEncode]\r\nType=0\r\n", all, 3, "32", 0,
       TMp3Engine::Lame},
      {"stored LAME, LAME missing", "[Stream]\r\nMP3UseLame=1\r\n",
       TCurrentModes{TCurrentMode::cmMP3, TCurrentMode::cmACM}, 3, "32", 1, TMp3Engine::Gogo},
      {"stored GOGO, only ACM", "[Stream]\r\nMP3UseGogo=1\r\nMP3UseLame=0\r\n",
       TCurrentModes{TCurrentMode::cmACM}, 3, "32", 1, TMp3Engine::ACM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new temporary directory for each case keeps one case's file from being read by the next.
    QTemporaryDir dir;
    const TStreamChoices s = stored_settings::StreamChoices(Load(dir, c.ini), c.available);
    EXPECT_EQ(s.EncodeBrateIndex, c.brateIndex);
    EXPECT_EQ(s.EncodeBrate, c.brate);
    EXPECT_EQ(s.ComboAACType, c.aacType);
    EXPECT_EQ(s.Engine, c.engine);
  }
}
