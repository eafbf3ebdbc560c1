/*
 * Tests TSettingsStore, which loads and saves settings.ini in a home folder and converts between
 * the values the controls hold and the forms written to the file. Writing is allowed only when
 * ProbeWritable found the Empty.ini probe file, which the fixture creates through MakeWritable.
 * Without that file Load still works, but Save fails and nothing on disk changes. The tests cover
 * a round trip of every key in SettingKeys, defaults for a missing file, legacy keys and malformed
 * values, damaged files moved aside, window placement, and the text form of TFontRecord.
 */
#include "app/settings_store.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/font_record.h"
#include "platform/mem_ini_file.h"
#include "platform/sjis_text.h"
#include "platform/token_cipher.h"

namespace {

// Replaces the file with the given bytes. A failed open is recorded as a fatal failure, but it
// returns only from this helper.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A control value different from the key's default, of the control's type.
QVariant OtherValue(const TSettingKey& k, int n) {
  // Keys with a conversion, other than text keys, get -1234 - n. Other keys get a value of their
  // own type built from n: for n = 3 that is the text "値3 ほし=#[x]" or the integer 43. Booleans
  // flip the key's file default. The text holds '=', '#' and brackets, which the file must carry
  // back unchanged.
  if (k.conversion != TSettingConversion::None && k.type != TSettingType::Text) return -1234 - n;
  switch (k.type) {
    case TSettingType::Text: return QStringLiteral("値%1 ほし=#[x]").arg(n);
    case TSettingType::Integer: return 40 + n;
    case TSettingType::Boolean: return !k.fileDefault.toBool();
    case TSettingType::Float: return 1.5;
    case TSettingType::DateTime: return QDateTime(QDate(2026, 12, 12), QTime(13, 52, 8));
  }
  return {};
}

// Each test gets a fresh temporary folder as its home. Path names a file inside that folder, and
// MakeWritable creates the empty probe file that ProbeWritable looks for.
class SettingsStoreTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
  void MakeWritable() { WriteFile(Path("Empty.ini"), ""); }
};

TEST_F(SettingsStoreTest, EveryKeyRoundTrips) {
  MakeWritable();
  TSettingsValues saved;
  int n = 0;
  // n rises for each key, so keys of the same type get different values.
  for (const TSettingKey& k : SettingKeys()) saved.insert(k.Id(), OtherValue(k, n++));
  const TSettingsStore store(dir.path(), TSettingsStore::ProbeWritable(dir.path()));
  ASSERT_TRUE(store.Save(saved));

  const TSettingsValues loaded = store.Load();
  EXPECT_EQ(loaded.size(), SettingKeys().size());
  for (const TSettingKey& k : SettingKeys()) EXPECT_EQ(loaded.value(k.Id()), saved.value(k.Id())) << qPrintable(k.Id());

  // The file holds each value in its own form, sections in table order.
  const TMemIniFile file(store.FileName());
  EXPECT_EQ(file.Sections().first(), "Server");
  // Each row saves one control value and expects this text in the file. The password is written as
  // Base64. MasterVolume Level is divided by -100 (-600 gives "6", 1234 gives "-12.34"). LiveNew
  // is negated (-1000 gives "1000"). Gate is divided by -10 (8000 gives "-800"). Quality is
  // divided by 100 (10 gives "0.1"). true is written as "1".
  struct Stored {
    const char *section, *key;
    QVariant control;
    QString text;
  } stored[] = {
      {"Server", "Password", QStringLiteral("pekun"), QStringLiteral("cGVrdW4=")},
      {"MasterVolume", "Level", -600, QStringLiteral("6")},
      {"MasterVolume", "Level", 1234, QStringLiteral("-12.34")},
      {"Mixing", "LiveNew", -1000, QStringLiteral("1000")},
      {"Livein", "Gate", 8000, QStringLiteral("-800")},
      {"OggEncode", "Quality", 10, QStringLiteral("0.1")},
      {"Program", "Public", true, QStringLiteral("1")},
  };
  for (const Stored& s : stored) {
    TSettingsValues one = loaded;
    one.insert(QStringLiteral("%1/%2").arg(s.section, s.key), s.control);
    ASSERT_TRUE(store.Save(one));
    EXPECT_EQ(TMemIniFile(store.FileName()).ReadString(s.section, s.key, {}), s.text) << s.key;
  }
  // The access token must not appear in the file as it was saved. CryptTokenKey with true turns
  // the file's text back into the saved value.
  const QString token = TMemIniFile(store.FileName()).ReadString("Twitter", "EncryptedAccessToken", {});
  EXPECT_FALSE(token.isEmpty());
  EXPECT_NE(token, saved.value("Twitter/EncryptedAccessToken").toString());
  EXPECT_EQ(CryptTokenKey(token, true), saved.value("Twitter/EncryptedAccessToken").toString());
}

TEST_F(SettingsStoreTest, MissingFileGivesDefaults) {
  const TSettingsValues runtime = {{"ETC/Device", QStringLiteral("マイク (USB)")},
                                   {"Stream/MP3UseLame", true},
                                   {"Twitter/Opt.Tweet_Template", QStringLiteral("%TITLE% 放送中")}};
  // With no settings.ini, Load gives a value for every key: the runtime values where given, file
  // defaults for the rest.
  const TSettingsValues v = TSettingsStore(dir.path(), false).Load(runtime);
  EXPECT_EQ(v.size(), SettingKeys().size());
  EXPECT_EQ(v.value("Server/Port").toInt(), 8000);
  EXPECT_EQ(v.value("Server/Password").toString(), "pekun");
  EXPECT_EQ(v.value("Program/DJ").toString(), QStringLiteral("ほしキャスユーザー"));
  EXPECT_EQ(v.value("Program/Public").toBool(), true);
  EXPECT_EQ(v.value("Mixing/LiveNew").toInt(), -1000);
  EXPECT_EQ(v.value("Mixing/PlayerNew").toInt(), -500);
  EXPECT_EQ(v.value("Livein/Gate").toInt(), 8000);
  EXPECT_EQ(v.value("OggEncode/Quality").toInt(), 10);
  EXPECT_EQ(v.value("Stream/ACMIndex").toInt(), -1);
  EXPECT_EQ(v.value("Twitter/LoginDate").toDateTime(), TMemIniFile::ZeroDateTime());
  EXPECT_EQ(v.value("Twitter/EncryptedAccessToken").toString(), QString());
  EXPECT_EQ(v.value("ETC/Device").toString(), QStringLiteral("マイク (USB)"));
  EXPECT_EQ(v.value("Stream/MP3UseLame").toBool(), true);
  EXPECT_EQ(v.value("Stream/MP3UseACM").toBool(), false);
  EXPECT_EQ(v.value("Twitter/Opt.Tweet_Template").toString(), QStringLiteral("%TITLE% 放送中"));
  EXPECT_FALSE(v.value("Server/Server").toString().isEmpty());
}

TEST_F(SettingsStoreTest, HandWrittenFileWithLegacyKeysAndOddValues) {
  MakeWritable();
  WriteFile(Path("settings.ini"), sjis::Encode(QStringLiteral(
                                      "[Server]\r\nPort=80x\r\nType=1\r\nPassword=!!\r\n"
                                      "[MasterVolume]\r\nLevel=-6.005\r\nMute=2\r\n"
                                      "[Mixing]\r\nLive=65535\r\nPlayer=0\r\nVMixNew=12\r\n"
                                      "[Program]\r\nTitle=  深夜の放送  \r\nPublic=yes\r\n"
                                      "[MP3Encode]\r\nBitrate=33\r\n"
                                      "[Livein]\r\nGate=-12.35\r\n"
                                      "[Plugin]\r\nMine=kept\r\n")));
  const TSettingsStore store(dir.path(), TSettingsStore::ProbeWritable(dir.path()));
  const TSettingsValues v = store.Load();
  // Port "80x" is not a number, so it falls back to 8000. The old Mixing/Live 65535 becomes
  // LiveNew -1000, Player 0 becomes PlayerNew 0, and SkypeNew is missing so it takes -500. VMixNew
  // 12 is negated to -12, and the title loses its outer spaces. Gate -12.35 times -10 is 123.5,
  // which rounds to even as 124.
  EXPECT_EQ(v.value("Server/Port").toInt(), 8000);
  EXPECT_EQ(v.value("Server/Type").toInt(), 1);
  EXPECT_EQ(v.value("Server/Password").toString(), QString());  // not Base64: nothing usable
  EXPECT_EQ(v.value("MasterVolume/Level").toInt(), 600);       // −round(−600.5), ties to even
  EXPECT_EQ(v.value("MasterVolume/Mute").toBool(), true);
  EXPECT_EQ(v.value("Mixing/LiveNew").toInt(), -1000);
  EXPECT_EQ(v.value("Mixing/PlayerNew").toInt(), 0);
  EXPECT_EQ(v.value("Mixing/SkypeNew").toInt(), -500);
  EXPECT_EQ(v.value("Mixing/VMixNew").toInt(), -12);
  EXPECT_EQ(v.value("Program/Title").toString(), QStringLiteral("深夜の放送"));
  EXPECT_EQ(v.value("Program/Public").toBool(), true);  // not a number: the default
  EXPECT_EQ(v.value("MP3Encode/Bitrate").toString(), "33");
  EXPECT_EQ(v.value("Livein/Gate").toInt(), 124);

  // The old volume keys were converted in the file at once.
  TMemIniFile rewritten(store.FileName());
  EXPECT_EQ(rewritten.ReadString("Mixing", "LiveNew", {}), "1000");
  EXPECT_EQ(rewritten.ReadString("Mixing", "PlayerNew", {}), "0");
  EXPECT_FALSE(rewritten.ValueExists("Mixing", "Live"));
  EXPECT_FALSE(rewritten.ValueExists("Mixing", "Player"));

  // Saving keeps entries the program does not know.
  ASSERT_TRUE(store.Save(v));
  EXPECT_EQ(TMemIniFile(store.FileName()).ReadString("Plugin", "Mine", {}), "kept");
}

// Without the probe file, Load still turns the legacy Live value into LiveNew -1000 in the
// returned values. Save must return false, settings.ini must keep its exact bytes, and no
// Empty2.ini may be created.
TEST_F(SettingsStoreTest, NothingIsWrittenWithoutTheProbeFile) {
  const QByteArray original = "[Mixing]\r\nLive=65535\r\n";
  WriteFile(Path("settings.ini"), original);
  ASSERT_FALSE(TSettingsStore::ProbeWritable(dir.path()));
  const TSettingsStore store(dir.path(), false);
  const TSettingsValues v = store.Load();
  EXPECT_EQ(v.value("Mixing/LiveNew").toInt(), -1000);
  EXPECT_FALSE(store.Save(v, TFormPlacement{1, 2, 3, 4, false}));
  EXPECT_EQ(ReadFile(Path("settings.ini")), original);
  EXPECT_FALSE(QFile::exists(Path("Empty2.ini")));
}

// A file that is there but holds no settings (zeroed by a crash, some other
// text, not a file at all) gives the defaults and a notice for the user; in
// a writable folder it is kept as "settings.ini.bad" and the defaults are
// written in its place. A file that reads is never moved.
TEST_F(SettingsStoreTest, DamagedFileIsKeptAsideAndTheUserIsTold) {
  const struct {
    const char* what;
    QByteArray bytes;  // empty: settings.ini is a folder
  } cases[] = {
      {"zeroed by a crash", QByteArray(4096, '\0')},
      {"NUL inside the text", QByteArray("[Server]\r\nPort=9000\r\n\0\0\0", 25)},
      {"text without a section", "Port=9000\r\nthis is not a settings file\r\n"},
      {"a folder", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir home;
    const QString file = home.filePath("settings.ini");
    if (c.bytes.isEmpty()) ASSERT_TRUE(QDir(home.path()).mkdir("settings.ini"));
    else WriteFile(file, c.bytes);
    WriteFile(home.filePath("Empty.ini"), "");
    const TSettingsStore store(home.path(), TSettingsStore::ProbeWritable(home.path()));
    ASSERT_TRUE(store.Writable());
    QString notice;
    const TSettingsValues v = store.Load({}, &notice);
    EXPECT_EQ(v.value("Server/Port").toInt(), 8000);
    // The notice must name both the damaged file and the .bad path it was moved to.
    EXPECT_TRUE(notice.contains(file)) << notice.toStdString();
    EXPECT_TRUE(notice.contains(store.BadFileName())) << notice.toStdString();
    if (c.bytes.isEmpty()) {
      EXPECT_TRUE(QFileInfo(store.BadFileName()).isDir());
    } else {
      EXPECT_EQ(ReadFile(store.BadFileName()), c.bytes);
    }
    EXPECT_TRUE(QFileInfo(file).isFile());
    EXPECT_EQ(TMemIniFile(file).ReadString("Server", "Port", {}), "8000") << "the defaults were written";

    // Not writable: the same notice, and the file stays where it is.
    QTemporaryDir readOnly;
    const QString kept = readOnly.filePath("settings.ini");
    if (c.bytes.isEmpty()) QDir(readOnly.path()).mkdir("settings.ini");
    else WriteFile(kept, c.bytes);
    QString told;
    TSettingsStore(readOnly.path(), false).Load({}, &told);
    EXPECT_TRUE(told.contains(kept));
    EXPECT_FALSE(QFileInfo::exists(kept + ".bad"));
    if (!c.bytes.isEmpty()) {
      EXPECT_EQ(ReadFile(kept), c.bytes);
    }
  }

  // Files that read, even empty ones, one holding only a comment, or one with an unknown section,
  // give no notice and leave no .bad file.
  for (const QByteArray& good : {QByteArray(), QByteArray("; only a comment\r\n\r\n"), QByteArray("[A]\r\nx=1\r\n")}) {
    QTemporaryDir home;
    WriteFile(home.filePath("settings.ini"), good);
    WriteFile(home.filePath("Empty.ini"), "");
    QString notice;
    TSettingsStore(home.path(), true).Load({}, &notice);
    EXPECT_TRUE(notice.isEmpty()) << good.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home.filePath("settings.ini.bad")));
  }
}

// A leftover Empty2.ini must not make the probe fail, and the probe removes it. A folder that does
// not exist is not writable.
TEST_F(SettingsStoreTest, ProbeSurvivesALeftoverCopy) {
  MakeWritable();
  WriteFile(Path("Empty2.ini"), "stale");
  EXPECT_TRUE(TSettingsStore::ProbeWritable(dir.path()));
  EXPECT_FALSE(QFile::exists(Path("Empty2.ini")));
  EXPECT_FALSE(TSettingsStore::ProbeWritable(dir.filePath("no-such-folder")));
}

TEST_F(SettingsStoreTest, WindowPlacement) {
  const TSettingsStore store(dir.path(), true);
  // Nothing stored yet, so no placement is loaded.
  EXPECT_FALSE(store.LoadFormPlacement());
  const TFormPlacement p{100, 80, 900, 700, true};
  ASSERT_TRUE(store.Save({}, p));
  EXPECT_EQ(store.LoadFormPlacement(), p);
  // Saving without a placement leaves the stored one alone.
  ASSERT_TRUE(store.Save({}));
  EXPECT_EQ(store.LoadFormPlacement(), p);
  // A rectangle whose right edge, 5, lies left of its left edge, 10, is rejected, and no placement
  // is loaded.
  WriteFile(Path("settings.ini"), "[Form1]\nLeft=10\nTop=10\nRight=5\nBottom=20\n");
  EXPECT_FALSE(store.LoadFormPlacement());
}

// ToText gives uppercase hex, and FromText must rebuild an equal record, including a name in
// Japanese. Text that is empty, not hex, two characters short, two characters long, or that has
// its first eight characters replaced by FFFFFFFF must all be rejected.
TEST(FontRecord, TextRoundTripAndDamagedText) {
  const TFontRecord f{QStringLiteral("Noto Sans CJK JP"), 1, 0x00FF8000, -16, 0, 12,
                      TFontRecord::Bold | TFontRecord::Underline};
  const QString text = f.ToText();
  EXPECT_TRUE(text.startsWith("20000000"));  // 16 characters = 32 name bytes
  EXPECT_EQ(text, text.toUpper());
  EXPECT_EQ(TFontRecord::FromText(text), f);
  TFontRecord japanese;
  japanese.name = QStringLiteral("メイリオ");
  EXPECT_EQ(TFontRecord::FromText(japanese.ToText()), japanese);
  for (const QString& bad : {QString(), QStringLiteral("XYZ"), text.left(text.size() - 2), text + "00",
                             QStringLiteral("FFFFFFFF") + text.mid(8)})
    EXPECT_FALSE(TFontRecord::FromText(bad)) << qPrintable(bad);
}

}  // namespace
