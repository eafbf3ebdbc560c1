/*
 * Drives TEncoderSetup::Run with Stream page choices, a program title, server and mount, and a
 * fixed clock, then checks its result: the mode and settings that TEncoderCommandBuilder turns
 * into a command line, the announced stream format, the prefilter cutoff, the mount and any save
 * files it opens. A Host stands in for the user, answering the high-bit-rate question and counting
 * how often it was asked. Refusals are checked by message key or error text and by whether the
 * save folder stayed empty. TSaveName's base names are checked apart from Run.
 */
#include "encode/encoder_setup.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "encode/encoder_command.h"
#include "encode/save_name.h"

namespace {

// The MP3 bit rate list; Mp3 stores the index of the chosen rate text in it, or -1 if that text is
// not listed.
const QStringList kBrates = stream_lists::Mp3Bitrates();

// Page choices for the MP3 type with the given engine, bit rate text and sample rate text; in
// these cases channel 0 gives mono (-m m, one channel) and 1 joint stereo (-m j, two channels).
TStreamChoices Mp3(TMp3Engine engine, const char* kbps, const char* rate, int channel) {
  TStreamChoices c;
  c.EncType1 = true;
  c.Engine = engine;
  c.EncodeBrate = kbps;
  c.EncodeBrateIndex = static_cast<int>(kBrates.indexOf(kbps));
  c.EncodeSRate = rate;
  c.EncodeChannel = channel;
  return c;
}

class Host : public TEncoderSetupHost {
 public:
  bool answer = true;
  int asked = 0;
  bool ConfirmHighBitrate() override {
    ++asked;
    return answer;
  }
};

// A fixed start time, so the timestamp in every save name is known in advance.
const QDateTime kNow(QDate(2013, 5, 1), QTime(12, 34, 56));

// Runs setup with the title "My show"; mount and server default to "/live" and the loopback
// address.
TEncoderSetupResult StartWith(const TStreamChoices& page, TEncoderSettings& settings, Host& host,
                        const QString& mount = "/live", const QString& server = "127.0.0.1") {
  return TEncoderSetup::Run(page, {"My show", server, mount}, kNow, settings, host);
}

}  // namespace

struct CommandCase {
  const char* name;
  TStreamChoices page;
  const char* text;
  TStreamFormat format;
  double cutoff;
};

TEST(EncoderSetup, BuildsTheExactCommandLineFormatAndPrefilter) {
  TStreamChoices ogg80;
  ogg80.EncType1 = false;
  ogg80.EncType2 = true;
  ogg80.TrackQuality = 80;
  TStreamChoices oggLow = ogg80;
  oggLow.TrackQuality = -10;
  TStreamChoices aacLc;
  aacLc.EncType1 = false;
  aacLc.ComboAACBit = 48;
  aacLc.ComboAACType = 1;
  TStreamChoices opus = aacLc;
  opus.EncType4 = true;
  opus.ComboOpusBit = 128;
  TStreamChoices flac = aacLc;
  flac.EncType5 = true;
  flac.ComboFlacLevel = 0;
  TStreamChoices gogoPlain = Mp3(TMp3Engine::Gogo, "56", "16000", 0);
  gogoPlain.EncodeUsePsyAnalize = false;
  gogoPlain.EncodeUseLPF = false;

  // Rates under 44.1 kHz expect a prefilter cutoff given as a fraction of 44100 and 44.1 kHz
  // expects none; LAME in mono adds -a, and bit rates above what 22.05 and 16 kHz carry come down
  // to 160.
  const CommandCase cases[] = {
      {"lame mono 22.05", Mp3(TMp3Engine::Lame, "48", "22050", 0),
       "./encoder/lame --resample 22.05 -a -m m -r -s 44100 -b 48 -", {"audio/mpeg", "22050", "48", "1"}, 8481 / 44100.0},
      {"lame stereo 44.1", Mp3(TMp3Engine::Lame, "128", "44100", 1),
       "./encoder/lame --resample 44.10 -m j -r -s 44100 -b 128 -", {"audio/mpeg", "44100", "128", "2"}, 0.0},
      {"lame 16k", Mp3(TMp3Engine::Lame, "32", "16000", 1),
       "./encoder/lame --resample 16.00 -m j -r -s 44100 -b 32 -", {"audio/mpeg", "16000", "32", "2"}, 6154 / 44100.0},
      {"gogo psy lpf", Mp3(TMp3Engine::Gogo, "128", "44100", 1),
       "./encoder/ZadaVarede -b 128 -m j -sf 44100 -df 44100 -opt pl", {"audio/mpeg", "44100", "128", "2"}, 0.0},
      {"gogo plain mono", gogoPlain, "./encoder/ZadaVarede -b 56 -m m -sf 44100 -df 16000 -opt ",
       {"audio/mpeg", "16000", "56", "1"}, 6154 / 44100.0},
      // The list's top entry, and choices above what MPEG-2 rates carry: the
      // command line and the announced rate agree with the frames.
      {"lame top entry", Mp3(TMp3Engine::Lame, "320", "44100", 1),
       "./encoder/lame --resample 44.10 -m j -r -s 44100 -b 320 -", {"audio/mpeg", "44100", "320", "2"}, 0.0},
      {"lame 320 at 22.05", Mp3(TMp3Engine::Lame, "320", "22050", 1),
       "./encoder/lame --resample 22.05 -m j -r -s 44100 -b 160 -", {"audio/mpeg", "22050", "160", "2"}, 8481 / 44100.0},
      {"gogo 256 at 16k", Mp3(TMp3Engine::Gogo, "256", "16000", 0),
       "./encoder/ZadaVarede -b 160 -m m -sf 44100 -df 16000 -opt pl", {"audio/mpeg", "16000", "160", "1"}, 6154 / 44100.0},
      {"ogg 80", ogg80, "./encoder/oggenc2 -r -R 44100 -M 237 -m 214 -", {"application/ogg", "44100", "237", "2"}, 0.0},
      {"ogg -10", oggLow, "./encoder/oggenc2 -r -R 44100 -M 39 -m 35 -", {"application/ogg", "44100", "39", "2"}, 0.0},
      {"aac lc 48", aacLc, "./encoder/qaac --adts --cbr 48  --raw - -o -", {"audio/aac", "44100", "48", "2"}, 0.0},
      // Opus decodes at 48 kHz whatever went in; lossless FLAC announces the PCM rate.
      {"opus 128", opus, "./encoder/ogg_opus --bitrate 128 -", {"audio/ogg", "48000", "128", "2"}, 0.0},
      {"flac 0", flac, "./encoder/ogg_flac --level 0 -", {"audio/ogg", "44100", "1411", "2"}, 0.0},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    TEncoderSettings settings;
    Host host;
    const TEncoderSetupResult r = StartWith(c.page, settings, host);
    ASSERT_TRUE(r.Ok) << r.MessageKey.toStdString();
    const TEncoderCommand cmd = TEncoderCommandBuilder::Build(r.Mode, settings);
    EXPECT_EQ(cmd.Text.toStdString(), c.text);
    // The argument list joined by spaces must match the text after the program with runs of spaces
    // collapsed, as in the AAC line's double space, so no empty argument is passed.
    EXPECT_EQ(cmd.Arguments.join(' '), cmd.Text.section(' ', 1).simplified());
    EXPECT_EQ(r.Format.ContentType, c.format.ContentType);
    EXPECT_EQ(r.Format.SampleRate, c.format.SampleRate);
    EXPECT_EQ(r.Format.Bitrate, c.format.Bitrate);
    EXPECT_EQ(r.Format.Channels, c.format.Channels);
    EXPECT_DOUBLE_EQ(r.PrefilterCutoff, c.cutoff);
    // None of these servers contains ladio, so the high-bit-rate question is never asked.
    EXPECT_EQ(host.asked, 0);
  }
}

TEST(EncoderSetup, OggNominalBitrateFollowsTheQualityCurve) {
  // The three points fit 32.13 times e to the power 2(q + 0.2) for quality q, with a track quality
  // of 80 passing 0.8; the Ogg cases expect the rounded rate as -M and about nine tenths of it as
  // -m (213.7 to 214, 35.3 to 35).
  EXPECT_NEAR(TEncoderCommandBuilder::OggNominalBitrate(0.8), 237.4, 0.05);
  EXPECT_NEAR(TEncoderCommandBuilder::OggNominalBitrate(0.5), 32.13 * std::exp(1.4), 1e-9);
  EXPECT_NEAR(TEncoderCommandBuilder::OggNominalBitrate(-0.2), 32.13, 1e-9);
}

TEST(EncoderSetup, HeAacCommandLineCarriesTheHeSwitch) {
  TEncoderSettings s;
  // 64999 bit/s is truncated to 64 kbit/s in the command line, and the ACM mode yields no command
  // line at all.
  s.AAC.Bitrate = 64999;
  s.AAC.EncodeType = TEncodeType::aet_he;
  EXPECT_EQ(TEncoderCommandBuilder::Build(TCurrentMode::cmAAC, s).Text, "./encoder/qaac --adts --cbr 64 --he --raw - -o -");
  EXPECT_TRUE(TEncoderCommandBuilder::Build(TCurrentMode::cmACM, s).Text.isEmpty());
}

// Gogo refuses under 32 kbit/s at 44.1 kHz, while LAME refuses 32 there but takes 40; lower sample
// rates accept lower bit rates.
TEST(EncoderSetup, LowBitratesAt44100AreRefusedPerEngine) {
  struct Case {
    TMp3Engine engine;
    const char* kbps;
    const char* rate;
    bool accepted;
  } cases[] = {
      {TMp3Engine::Gogo, "8", "44100", false},  {TMp3Engine::Gogo, "24", "44100", false},
      {TMp3Engine::Gogo, "32", "44100", true},  {TMp3Engine::Gogo, "24", "22050", true},
      {TMp3Engine::Lame, "32", "44100", false}, {TMp3Engine::Lame, "40", "44100", true},
      {TMp3Engine::Lame, "8", "16000", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kbps) + " kbit/s at " + c.rate);
    TEncoderSettings settings;
    Host host;
    const TEncoderSetupResult r = StartWith(Mp3(c.engine, c.kbps, c.rate, 1), settings, host);
    EXPECT_EQ(r.Ok, c.accepted);
    EXPECT_EQ(r.MessageKey, c.accepted ? QString() : QString("MSG_INVALID_BITRATE"));
    if (!c.accepted) {
      EXPECT_EQ(settings.Lame.Bitrate, 128) << "a refused start leaves the settings alone";
    }
  }
}

TEST(EncoderSetup, HighBitrateTowardsLadioAsksAndNoAbandonsSilently) {
  struct Case {
    TStreamChoices page;
    const char* server;
    int asked;
  } cases[] = {
      {Mp3(TMp3Engine::Lame, "80", "44100", 1), "Radio.LADIO.example", 1},
      {Mp3(TMp3Engine::Gogo, "64", "44100", 1), "radio.ladio.example", 0},
      {Mp3(TMp3Engine::Lame, "128", "44100", 1), "icecast.local", 0},
  };
  // "ladio" in the server name is matched regardless of case; LAME at 80 kbit/s asks, Gogo at 64
  // does not, and other servers are never asked. A "no" makes Run fail with no message key, a
  // "yes" lets it go on.
  for (const Case& c : cases) {
    for (bool yes : {true, false}) {
      SCOPED_TRACE(std::string(c.server) + (yes ? " yes" : " no"));
      TEncoderSettings settings;
      Host host;
      host.answer = yes;
      const TEncoderSetupResult r = StartWith(c.page, settings, host, "/live", c.server);
      EXPECT_EQ(host.asked, c.asked);
      EXPECT_EQ(r.Ok, yes || c.asked == 0);
      EXPECT_TRUE(r.MessageKey.isEmpty());
    }
  }
  TStreamChoices aac;
  aac.EncType1 = false;
  aac.ComboAACType = 1;
  aac.ComboAACBit = 96;
  TEncoderSettings settings;
  Host host;
  host.answer = false;
  // An AAC rate of 96 kbit/s towards such a server asks too, and "no" ends the start.
  EXPECT_FALSE(StartWith(aac, settings, host, "/live", "x.ladio.example").Ok);
  EXPECT_EQ(host.asked, 1);
}

TEST(EncoderSetup, OggMountGetsItsExtensionOnce) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"/live", "/live.ogg"}, {"/live.OGG", "/live.OGG"}, {"/live.ogg", "/live.ogg"},
               {"/a.b/live", "/a.b/live.ogg"}, {"/live.mp3", "/live.mp3.ogg"}, {"", ""}};
  // ".ogg" is added unless the mount already ends with it in any case; a dot earlier in the path
  // does not count, another extension gets ".ogg" after it, and an empty mount stays empty.
  // WriteBackMount is set only when the mount changed.
  for (const auto& c : cases) {
    TStreamChoices ogg;
    ogg.EncType1 = false;
    ogg.EncType2 = true;
    TEncoderSettings settings;
    Host host;
    const TEncoderSetupResult r = StartWith(ogg, settings, host, c.in);
    ASSERT_TRUE(r.Ok);
    EXPECT_EQ(r.Mount.toStdString(), c.out);
    EXPECT_EQ(r.WriteBackMount, QString(c.in) != c.out);
  }
}

TEST(EncoderSetup, HeAacIsRefusedBeforeAnyFileIsCreated) {
  QTemporaryDir dir;
  TStreamChoices aac;
  aac.EncType1 = false;
  aac.ComboAACType = 0;
  aac.CheckSaveStreamMP3 = aac.CheckSaveStreamWave = true;
  aac.EditSaveStream = dir.path();
  TEncoderSettings settings;
  Host host;
  // A ComboAACType of 0 is refused with its own key, and the save folder stays empty although both
  // save boxes are checked.
  const TEncoderSetupResult r = StartWith(aac, settings, host);
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.MessageKey, "MSG_HEAAC_UNAVAILABLE");
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(EncoderSetup, OpusAndFlacValuesOffTheirListsAreRefusedInWords) {
  // Values an edited settings file may hold; nothing is created for them.
  const struct {
    bool opus;
    int value;
    const char* names;
  } cases[] = {{true, 0, "Opus"}, {true, 1000, "Opus"}, {true, 100, "Opus"}, {false, 9, "FLAC"}, {false, -1, "FLAC"}};
  QTemporaryDir dir;
  // Opus rates 0, 100 and 1000 and FLAC levels 9 and -1 are off their lists; each is refused with
  // text naming the engine, and the save folder stays empty.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    TStreamChoices page;
    page.EncType1 = false;
    (c.opus ? page.EncType4 : page.EncType5) = true;
    (c.opus ? page.ComboOpusBit : page.ComboFlacLevel) = c.value;
    page.CheckSaveStreamMP3 = page.CheckSaveStreamWave = true;
    page.EditSaveStream = dir.path();
    TEncoderSettings settings;
    Host host;
    const TEncoderSetupResult r = StartWith(page, settings, host);
    EXPECT_FALSE(r.Ok);
    EXPECT_TRUE(r.ErrorText.contains(c.names) && r.ErrorText.contains("使えません")) << r.ErrorText.toStdString();
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
  }
}

TEST(EncoderSetup, SaveFolderMustExistWhenSaving) {
  QTemporaryDir dir;
  // With a save box checked, a missing folder and an empty folder path give the same key; with no
  // box checked a missing folder does not stop the start.
  for (const QString& folder : {dir.filePath("missing"), QString()}) {
    TStreamChoices page = Mp3(TMp3Engine::Lame, "128", "44100", 1);
    page.CheckSaveStreamWave = true;
    page.EditSaveStream = folder;
    TEncoderSettings settings;
    Host host;
    const TEncoderSetupResult r = StartWith(page, settings, host);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.MessageKey, "MSG_STREAMSAVE_NOTFOUND");
  }
  TStreamChoices notSaving = Mp3(TMp3Engine::Lame, "128", "44100", 1);
  notSaving.EditSaveStream = dir.filePath("missing");
  TEncoderSettings settings;
  Host host;
  EXPECT_TRUE(StartWith(notSaving, settings, host).Ok);
}

TEST(EncoderSetup, CreatesTheChosenSaveFilesUnderTheBaseNameAndNeverOverwritesOne) {
  QTemporaryDir dir;
  // A broadcast started in the same second before this one left its file.
  QFile earlier(dir.filePath("My show (20130501 123456).ogg"));
  ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
  earlier.write("earlier broadcast");
  earlier.close();

  TStreamChoices page;
  page.EncType1 = false;
  page.EncType2 = true;
  page.CheckSaveStreamMP3 = page.CheckSaveStreamWave = true;
  page.EditSaveStream = dir.path();
  TEncoderSettings settings;
  Host host;
  TEncoderSetupResult r = StartWith(page, settings, host);
  ASSERT_TRUE(r.Ok);
  ASSERT_TRUE(r.Mp3Log && r.WaveLog);
  // The timestamped base name is taken by the earlier .ogg, so -2 is added inside the parentheses.
  EXPECT_EQ(r.Mp3Log->fileName(), dir.filePath("My show (20130501 123456-2).ogg"));
  r.WaveLog->Finish();
  // After Finish the WAVE file is 44 bytes, a header with no samples, since nothing was written to
  // it.
  EXPECT_EQ(QFileInfo(dir.filePath("My show (20130501 123456-2).wav")).size(), 44);
  EXPECT_EQ(QFileInfo(earlier.fileName()).size(), 17) << "the earlier broadcast's file is kept";

  // A third start in that second: the WAVE name alone being taken is enough to move on.
  QFile(r.Mp3Log->fileName()).remove();
  r = TEncoderSetupResult();
  r = StartWith(page, settings, host);
  ASSERT_TRUE(r.Ok);
  EXPECT_EQ(r.Mp3Log->fileName(), dir.filePath("My show (20130501 123456-3).ogg"));
  r.WaveLog->Finish();

  // A split recording: the WAVE and encoded parts are numbered, and a taken
  // first part moves the base name on like a taken file does.
  page.EncType2 = false;
  page.EncType4 = true;
  // Split mode numbers parts from -0001; no file of that form exists yet, so the base name needs
  // no suffix, and the second split start finds the -0001 WAVE and moves to -2.
  page.SplitMode = 1;
  page.SplitMinutes = 30;
  r = TEncoderSetupResult();
  r = StartWith(page, settings, host);
  ASSERT_TRUE(r.Ok);
  EXPECT_EQ(r.Mp3Log->fileName().toStdString(), dir.filePath("My show (20130501 123456)-0001.opus").toStdString());
  EXPECT_EQ(r.WaveLog->Path().toStdString(), dir.filePath("My show (20130501 123456)-0001.wav").toStdString());
  r = TEncoderSetupResult();
  r = StartWith(page, settings, host);
  ASSERT_TRUE(r.Ok);
  EXPECT_EQ(r.WaveLog->Path().toStdString(), dir.filePath("My show (20130501 123456-2)-0001.wav").toStdString());
}

TEST(SaveName, ReplacesUnsafeCharactersWithFullWidthOnes) {
  // Characters not allowed in file names become their full-width forms, the backslash a full-width
  // yen sign; a trailing slash on the folder is not doubled, and a title with none of them is kept
  // as is.
  EXPECT_EQ(TSaveName::BaseName("/rec", "a/b:c", kNow), QString("/rec/a／b：c (20130501 123456)"));
  EXPECT_EQ(TSaveName::BaseName("/rec/", "\\/:*?\"<>|", kNow), QString("/rec/￥／：＊？”＜＞｜ (20130501 123456)"));
  EXPECT_EQ(TSaveName::SafeTitle("ラジオ 1"), QString("ラジオ 1"));
}
