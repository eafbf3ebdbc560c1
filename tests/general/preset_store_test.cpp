/*
 * Tests that TPresetStore keeps named presets of TPresetValues in an INI file and, on recall, lays
 * only the groups chosen by TPresetFlags over the caller's current values. Each test works in a
 * fresh temporary folder, and every call to Open builds a new store over the same path, so a
 * second store reads back only what reached the disk. The last argument of Store decides whether
 * the file is written at once or only memory changes until Save.
 */
#include "general/preset_store.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/sjis_text.h"

namespace {

// Every field gets a non-default value, so any group that fails to round-trip shows up as a
// difference in the whole-struct comparisons.
TPresetValues Sample() {
  TPresetValues v;
  v.Program.Server = "radio.example.jp";
  v.Program.Port = 8010;
  v.Program.Type = 1;
  v.VolumePosition = -600;  // +6 dB
  v.Mute = true;
  v.Program.Title = QStringLiteral("深夜の放送");
  v.Program.Genre = QStringLiteral("ロック、トーク");
  v.Program.Explain = QStringLiteral("説明 = 100%");
  v.Program.URL = "http://example.jp/";
  v.Program.Mount = "/live";
  v.Program.PublicServer = false;
  v.Program.DJ = QStringLiteral("ほし#ひみつ");
  v.Program.Charset = "UTF-8";
  v.Program.ICQ = "123";
  v.Program.AIM = "aim";
  v.Program.IRC = "#irc";
  v.TwAccessToken = "token-1";
  v.TwAccessTokenSecret = "secret-2";
  v.TwUserID = "42";
  v.TwScreenName = "hoshi";
  v.TwLoginDateTime = QDateTime(QDate(2026, 12, 1), QTime(21, 5, 9));
  v.TwTokenHash = "abcdef";
  v.TwOptions = {false, false, 2, 30, QStringLiteral("%TITLE% を放送中")};
  return v;
}

class PresetStoreTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  // This works only because dir is declared above path: members are built in declaration order, so
  // the folder exists before filePath is asked.
  QString path = dir.filePath("preset.ini");
  // One fixed key and one fixed default text for every store, so an encrypted token written by one
  // instance decrypts in the next.
  TTokenCipher cipher{0xCAFE};
  TPresetStore Open() { return TPresetStore(path, cipher, QStringLiteral("既定の文面")); }
};

TEST_F(PresetStoreTest, AllGroupsRoundTripThroughTheFile) {
  TPresetFlags all{true, true, true, true, true, true};
  {
    TPresetStore store = Open();
    // The name is stored trimmed: the second store lists it without the surrounding spaces.
    ASSERT_TRUE(store.Store(QStringLiteral("  夜の部 "), all, Sample(), true));
  }
  TPresetStore store = Open();
  EXPECT_EQ(store.Names(), QStringList({QStringLiteral("夜の部")}));
  EXPECT_EQ(store.Flags(QStringLiteral("夜の部")), all);
  EXPECT_EQ(store.Recall(QStringLiteral("夜の部"), TPresetValues()), Sample());

  const TMemIniFile file(path);
  // The stored form is not the in-memory one: a VolumePosition of -600 is written as "6", the DJ
  // name as Base64 of its UTF-8 bytes, and the access token not as its plain text.
  EXPECT_EQ(file.ReadString(QStringLiteral("夜の部"), "Volume", {}), "6");
  EXPECT_EQ(file.ReadString(QStringLiteral("夜の部"), "DJ", {}),
            QString::fromLatin1(QStringLiteral("ほし#ひみつ").toUtf8().toBase64()));
  EXPECT_NE(file.ReadString(QStringLiteral("夜の部"), "TwEncryptedAccessToken", {}), "token-1");
}

TEST_F(PresetStoreTest, OnlyEnabledGroupsAreWrittenAndRecalled) {
  TPresetStore store = Open();
  TPresetFlags volumeOnly{false, true, false, false, false, false};
  ASSERT_TRUE(store.Store("vol", volumeOnly, Sample(), false));
  TPresetValues current;
  current.Program.Title = "keep";
  current.Program.DJ = "keep-dj";
  // Only the volume group is enabled, so just VolumePosition and Mute come from the preset; the
  // Title and DJ in current survive.
  const TPresetValues got = store.Recall("vol", current);
  TPresetValues expected = current;
  expected.VolumePosition = -600;
  expected.Mute = true;
  EXPECT_EQ(got, expected);
  EXPECT_FALSE(QFile::exists(path));  // not allowed to write: memory only
}

TEST_F(PresetStoreTest, HandWrittenSectionWithoutFlags) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // A section written by hand in Shift-JIS with CRLF line ends and no flag keys at all.
  f.write(sjis::Encode(QStringLiteral("[手書き]\r\nTitle=番組\r\nServer=ignored\r\nVolume=12\r\n")));
  f.close();
  TPresetStore store = Open();
  TPresetValues current = Sample();
  const TPresetValues got = store.Recall(QStringLiteral("手書き"), current);
  // Server and volume stay; program, Ladio, SHOUTcast and Twitter take the file or the defaults.
  EXPECT_EQ(got.Program.Server, current.Program.Server);
  EXPECT_EQ(got.VolumePosition, current.VolumePosition);
  EXPECT_EQ(got.Program.Title, QStringLiteral("番組"));
  EXPECT_EQ(got.Program.Genre, QString());
  EXPECT_TRUE(got.Program.PublicServer);
  EXPECT_EQ(got.Program.DJ, QStringLiteral("ほしキャスユーザー"));
  EXPECT_EQ(got.Program.Charset, "Shift-JIS");
  EXPECT_EQ(got.Program.ICQ, QString());
  EXPECT_EQ(got.TwAccessToken, QString());
  EXPECT_EQ(got.TwLoginDateTime, TMemIniFile::ZeroDateTime());
  // With nothing in the file, the Twitter options fall back to these values, the text being the
  // default given to the constructor in Open.
  EXPECT_EQ(got.TwOptions, (TTwOptions{true, true, 0, 10, QStringLiteral("既定の文面")}));
}

TEST_F(PresetStoreTest, ReplaceDeleteAndNames) {
  TPresetStore store = Open();
  TPresetFlags f;
  ASSERT_TRUE(store.Store("A", f, Sample(), true));
  ASSERT_TRUE(store.Store("B", f, Sample(), true));
  TPresetValues changed = Sample();
  changed.Program.Title = "second";
  // Names match regardless of case: "a" replaces "A", takes the new spelling and moves after "B"
  // in Names.
  ASSERT_TRUE(store.Store("a", f, changed, true));  // same preset, other case: replaced
  EXPECT_EQ(store.Names(), QStringList({"B", "a"}));
  EXPECT_EQ(store.Recall("A", {}).Program.Title, "second");
  // A name that is empty after trimming is refused.
  EXPECT_FALSE(store.Store("   ", f, Sample(), true));

  // Delete changes only memory; the reopened store below still finds "B" until Save writes the
  // file.
  store.Delete("B");
  EXPECT_EQ(store.Names(), QStringList({"a"}));
  EXPECT_EQ(Open().Names(), QStringList({"B", "a"}));  // the disk changes at the next write
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(Open().Names(), QStringList({"a"}));
  // Recalling an unknown name returns the current values unchanged.
  EXPECT_EQ(store.Recall("gone", Sample()), Sample());
}

}  // namespace
