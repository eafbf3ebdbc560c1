/*
 * Tests an in-memory INI store that reads Shift JIS (or BOM-marked) bytes, looks sections and keys
 * up without regard to case, and writes its contents back as CRLF text. The cases cover parsing,
 * lenient number and boolean reads, how written values are formatted, keeping order when entries
 * are removed, load time on large inputs, and a round trip through a real file. The last test
 * checks the sjis helpers directly: Encode, which TMemIniFile also relies on for its file bytes,
 * and DecodeWithBom.
 */
#include "platform/mem_ini_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <ctime>

#include "platform/sjis_text.h"

namespace {

TEST(MemIniFile, ParsesLikeTheWindowsReader) {
  TMemIniFile ini;
  // The input mixes CRLF and LF line ends, has a key before any section, a comment line, a line
  // without "=", and repeats a section and a key with different letter case.
  ini.SetBytes(sjis::Encode(QStringLiteral("orphan=1\r\n; comment\r\n[Program]\r\n  Title = 夜の放送 \r\n"
                                           "DJ=ほし#key=x\r\nnovalue\r\ntitle=second\n[program]\nGenre=J-POP\n"
                                           "[Empty]\r\n")));
  // "[program]" merges into the earlier "Program" entry, so only two sections are listed, in the
  // order they first appear.
  EXPECT_EQ(ini.Sections(), QStringList({"Program", "Empty"}));
  // Spaces around the key and the value are trimmed, and "title=second" is a repeat of Title, so
  // the first value is kept.
  EXPECT_EQ(ini.ReadString("PROGRAM", "title", "-"), QStringLiteral("夜の放送"));
  EXPECT_EQ(ini.ReadString("Program", "DJ", "-"), QStringLiteral("ほし#key=x"));  // first "=" splits
  EXPECT_EQ(ini.ReadString("Program", "Genre", "-"), QStringLiteral("J-POP"));
  EXPECT_EQ(ini.ReadString("Program", "novalue", "-"), QStringLiteral("-"));
  // A key that appears before any section header belongs to no section and is dropped.
  EXPECT_FALSE(ini.ValueExists("Program", "orphan"));
  EXPECT_TRUE(ini.SectionExists("empty"));
}

TEST(MemIniFile, LenientNumbers) {
  TMemIniFile ini;
  ini.SetBytes("[N]\nint=42\nneg= -7\nhex=$1F\nfloat=12.5\nword=abc\nhuge=99999999999\nempty=\n"
               "b2=2\nbtrue=true\nnan=nan\nexp=1E-5\n");
  struct Case {
    const char* key;
    int asInt;
    bool asBool;
    double asFloat;
  } cases[] = {
      {"int", 42, true, 42},     {"neg", -7, true, -7},        {"hex", 31, true, -1},
      {"float", -1, false, 12.5}, {"word", -1, false, -1},     {"huge", -1, false, 99999999999.0},
      {"empty", -1, false, -1},  {"b2", 2, true, 2},           {"btrue", -1, false, -1},
      {"nan", -1, false, -1},    {"exp", -1, false, 1e-5},     {"missing", -1, false, -1},
  };
  // ReadBool follows the integer parse: true only for a nonzero integer, so "true" reads as false.
  // "$1F" is hex 31 for ReadInteger but not a float, and "huge" overflows an int yet reads as a
  // float.
  for (const Case& c : cases) {
    EXPECT_EQ(ini.ReadInteger("N", c.key, -1), c.asInt) << c.key;
    EXPECT_EQ(ini.ReadBool("N", c.key, false), c.asBool) << c.key;
    EXPECT_DOUBLE_EQ(ini.ReadFloat("N", c.key, -1), c.asFloat) << c.key;
  }
}

TEST(MemIniFile, WrittenValuesReadBack) {
  TMemIniFile ini;
  const QDateTime when(QDate(2026, 12, 12), QTime(13, 52, 8));
  ini.WriteFloat("V", "f", -0.35);
  ini.WriteFloat("V", "tiny", 1e-5);
  ini.WriteFloat("V", "negzero", -0.0);
  ini.WriteBool("V", "b", true);
  ini.WriteDateTime("V", "when", when);
  ini.WriteDateTime("V", "zero", TMemIniFile::ZeroDateTime());
  ini.WriteString("V", "multi", "line1\r\nline2");
  TMemIniFile back;
  back.SetBytes(ini.Bytes());
  EXPECT_EQ(back.ReadString("V", "f", ""), "-0.35");
  EXPECT_EQ(back.ReadString("V", "tiny", ""), "1E-5");
  EXPECT_EQ(back.ReadString("V", "negzero", ""), "0");
  EXPECT_EQ(back.ReadString("V", "b", ""), "1");
  EXPECT_EQ(back.ReadString("V", "when", ""), "2026/12/12 13:52:08");
  EXPECT_EQ(back.ReadDateTime("V", "when", {}), when);
  EXPECT_EQ(back.ReadDateTime("V", "zero", {}), TMemIniFile::ZeroDateTime());
  // A value that is not a date-time, here "-0.35", gives the supplied default.
  EXPECT_EQ(back.ReadDateTime("V", "f", when), when);
  // Seven values were written, the multi-line string among them, and no extra key appears.
  EXPECT_EQ(back.Keys("V").size(), 7);  // a line break in a value never adds an entry
}

TEST(MemIniFile, EraseAndDeleteKeepOrder) {
  TMemIniFile ini;
  ini.SetBytes("[A]\nx=1\ny=2\n[B]\nz=3\n[C]\n");
  // Lookups ignore case, so "a"/"X" removes x from [A]; EraseSection drops [B] with its keys, and
  // the new [D] is appended at the end.
  ini.DeleteKey("a", "X");
  ini.EraseSection("b");
  ini.WriteString("D", "k", "v");
  EXPECT_EQ(ini.Sections(), QStringList({"A", "C", "D"}));
  // Output uses CRLF and puts a blank line after every section, empty ones included.
  EXPECT_EQ(ini.Bytes(), QByteArray("[A]\r\ny=2\r\n\r\n[C]\r\n\r\n[D]\r\nk=v\r\n\r\n"));
}

qint64 ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  // Converts this thread's processor time into milliseconds.
  return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Lookups go through hashes: a file of 60,000 keys, or of 60,000 sections,
// loads in well under a second (a duplicate search per line took about a minute).
TEST(MemIniFile, LargeFileLoadsInLinearTime) {
  // Runs once with 60,000 keys in one section and once with each key in its own section; in both,
  // a trailing "[big]" repeats Key0 with a different letter case.
  for (const bool sections : {false, true}) {
    QByteArray text = "[Big]\r\nKey0=0\r\n";
    for (int i = 0; i < 60000; ++i) {
      if (sections) text += "[S" + QByteArray::number(i) + "]\r\n";
      text += "Key" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
    }
    text += "[big]\r\nkey0=repeated\r\n";
    // The work done, as this thread's processor time: on a busy shared machine
    // the wall clock would count other programs' turns too.
    TMemIniFile ini;
    const qint64 before = ThreadCpuMs();
    ini.SetBytes(text);
    const qint64 ms = ThreadCpuMs() - before;
    // Both took about 50 s before. A sanitizer build is several times slower
    // and checks only the contents.
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(ms, sections ? 3000 : 1000) << (sections ? "sections" : "keys");
#else
    (void)ms;
#endif
    // Without extra sections the last key lives in [Big], so the test looks it up as "BIG" to
    // exercise case-insensitive lookup.
    const QString last = sections ? QStringLiteral("s59999") : QStringLiteral("BIG");
    EXPECT_EQ(ini.ReadInteger(last, "KEY59999", -1), 59999);
    EXPECT_EQ(ini.ReadString("Big", "key0", "-"), "0");  // the first of a repeated key wins
    // The 60,000 S sections plus [Big]; the trailing "[big]" merges into [Big] and adds no
    // section.
    EXPECT_EQ(ini.Sections().size(), sections ? 60001 : 1);
  }
}

TEST(MemIniFile, FileRoundTripInShiftJis) {
  QTemporaryDir dir;
  const QString path = dir.filePath("settings.ini");
  TMemIniFile ini(path);
  ini.WriteString("Program", "Title", QStringLiteral("ほしの放送〜深夜−特番 ¥100"));
  ASSERT_TRUE(ini.UpdateFile());
  QFile raw(path);
  ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
  const QByteArray bytes = raw.readAll();
  EXPECT_TRUE(bytes.contains("\x82\xd9\x82\xb5\x82\xcc"));  // ほしの in CP932
  EXPECT_FALSE(bytes.contains("\xfc\xfc"));                  // no unmappable filler
  EXPECT_EQ(TMemIniFile(path).ReadString("program", "title", ""),
            QStringLiteral("ほしの放送～深夜－特番 \\100"));
}

TEST(MemIniFile, UnwritablePlaceReportsFailure) {
  // The directory cannot be created under /proc, so writing the file fails and UpdateFile must
  // report it.
  TMemIniFile ini(QStringLiteral("/proc/no-such-dir/settings.ini"));
  ini.WriteString("A", "b", "c");
  EXPECT_FALSE(ini.UpdateFile());
}

TEST(SjisText, EncodesWhatItCanAndMarksTheRest) {
  EXPECT_EQ(sjis::Encode(QStringLiteral("A①髙")), QByteArray("A\x87\x40\xfb\xfc"));
  // A character with no code becomes one "?" (both the emoji and é do), while the em dash has a
  // two-byte code of its own.
  EXPECT_EQ(sjis::Encode(QStringLiteral("a😀é—b")), QByteArray("a??\x81\x5c" "b"));
  // DecodeWithBom recognises a UTF-8 mark, a UTF-16LE mark, and with no mark decodes the bytes as
  // Shift JIS.
  EXPECT_EQ(sjis::DecodeWithBom(QByteArray("\xEF\xBB\xBFロック")), QStringLiteral("ロック"));
  EXPECT_EQ(sjis::DecodeWithBom(QByteArray("\xFF\xFE\xfc\x30", 4)), QStringLiteral("ー"));
  EXPECT_EQ(sjis::DecodeWithBom(QByteArray("\x83\x8d\x83\x62\x83\x4e")), QStringLiteral("ロック"));
}

}  // namespace
