#include "community/ladio_index.h"

#include <gtest/gtest.h>

#include <QFile>

#include "community/fake_directory.h"
#include "community/http_inflate.h"
#include "platform/sjis_text.h"

namespace {

QByteArray Fixture(const char* name) {
  QFile f(QStringLiteral(TAVIREL_SOURCE_DIR "/tests/community/data/%1").arg(name));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(LadioIndex, BlocksNamesAndShiftJis) {
  const QList<TLadioRecord> records = ladio_index::Parse(Fixture("list.v2.txt"));
  ASSERT_EQ(records.size(), 3);
  // Names in any case; Shift_JIS text including a wave dash of code page 932.
  EXPECT_EQ(records[0].Value("nam"), QStringLiteral("夜の波 ～ ゆったりラジオ"));
  EXPECT_EQ(records[0].Value("Dj"), QStringLiteral("波乗りDJ"));
  EXPECT_EQ(records[1].Value("MNT"), QStringLiteral("/morning"));
  // CLNS comes first in the record; CLN must not be taken from it.
  EXPECT_EQ(records[0].Value("CLN"), QStringLiteral("7"));
  EXPECT_EQ(records[0].Value("CLNS"), QStringLiteral("120"));
  // Two blank lines between blocks start one new record; a line after a single
  // newline stays in its block, and the first pair of a name wins.
  EXPECT_EQ(records[2].Value("srv"), QStringLiteral("STD2.LADIO.EXAMPLE"));
  EXPECT_EQ(records[2].Lines().size(), 7);
  EXPECT_EQ(records[2].Value("missing"), QString());
}

TEST(LadioIndex, SplitOrderTable) {
  struct Case {
    const char* name;
    QByteArray text;
    QList<QStringList> records;
  } cases[] = {
      {"LF blocks", "a=1\nb=2\n\nc=3\n", {{"a=1", "b=2"}, {"c=3"}}},
      {"CRLF blocks", "a=1\r\nb=2\r\n\r\nc=3", {{"a=1", "b=2"}, {"c=3"}}},
      {"mixed CRLF and LF empty line", "a=1\r\n\nb=2", {{"a=1"}, {"b=2"}}},
      {"single newline keeps one record", "a=1\nb=2\nc=3", {{"a=1", "b=2", "c=3"}}},
      {"three newlines", "a=1\n\n\nb=2", {{"a=1"}, {"b=2"}}},
      {"bare CR splits records", "a=1\rb=2", {{"a=1"}, {"b=2"}}},
      {"value with =", "u=http://x/?a=b", {{"u=http://x/?a=b"}}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    const QList<TLadioRecord> got = ladio_index::Parse(c.text);
    ASSERT_EQ(got.size(), c.records.size()) << c.name;
    for (qsizetype i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].Lines(), c.records[i]) << c.name;
  }
  EXPECT_EQ(TLadioRecord({"u=http://x/?a=b"}).Value("U"), QStringLiteral("http://x/?a=b"));
  EXPECT_EQ(TLadioRecord({"flag"}).Value("flag"), QString());
}

TEST(LadioIndex, OwnProgramMatch) {
  const QList<TLadioRecord> records = ladio_index::Parse(Fixture("list.v2.txt"));
  struct Case {
    const char* server;
    int port;
    const char* mount;
    const char* dj;  // nullptr: no match
  } cases[] = {
      {"std1.ladio.example", 8000, "/nightwave", "波乗りDJ"},
      {"std1.ladio.example", 8000, "/morning", "あさDJ"},
      {"STD1.ladio.example", 8000, "/nightwave", nullptr},  // host case counts
      {"std1.ladio.example", 8001, "/nightwave", nullptr},
      {"std1.ladio.example", 8000, "nightwave", nullptr},  // mount with its slash
      {"std1.ladio.example", 8000, "/NIGHTWAVE", nullptr},
      {"STD2.LADIO.EXAMPLE", 8010, "/caps", ""},
  };
  for (const Case& c : cases) {
    const auto own =
        ladio_index::FindOwnProgram(records, QString::fromUtf8(c.server), c.port, QString::fromUtf8(c.mount));
    ASSERT_EQ(own.has_value(), c.dj != nullptr) << c.server << c.mount;
    if (own) {
      EXPECT_EQ(own->Value("DJ"), QString::fromUtf8(c.dj));
    }
  }
  // A port that is not a number reads as 0.
  const QList<TLadioRecord> odd = ladio_index::Parse("srv=h\nprt=x\nmnt=/m");
  EXPECT_TRUE(ladio_index::FindOwnProgram(odd, "h", 0, "/m").has_value());
}

TEST(HttpInflate, EveryCodingAndDamage) {
  const QByteArray text = Fixture("list.v2.txt").repeated(200);
  using C = FakeDirectory::TCoding;
  struct Case {
    C coding;
    QByteArray header;
  } cases[] = {{C::Gzip, "gzip"},          {C::Gzip, "x-gzip"},       {C::Deflate, "deflate"},
               {C::RawDeflate, "deflate"}, {C::Deflate, " Deflate "}, {C::None, ""},
               {C::None, "identity"}};
  for (const Case& c : cases) {
    const auto got = http_inflate::Decode(FakeDirectory::Compress(text, c.coding), c.header);
    ASSERT_TRUE(got.has_value()) << c.header.constData();
    EXPECT_EQ(*got, text);
  }
  const QByteArray gz = FakeDirectory::Compress(text, C::Gzip);
  EXPECT_FALSE(http_inflate::Decode(gz.left(gz.size() / 2), "gzip").has_value());  // truncated
  EXPECT_FALSE(http_inflate::Decode(FakeDirectory::Compress(text, C::Broken), "gzip").has_value());
  EXPECT_FALSE(http_inflate::Decode(gz, "br").has_value());
  EXPECT_FALSE(http_inflate::Decode({}, "gzip").has_value());
  // A bomb: 80 MB of zeros compressed to a few hundred kB is refused, not inflated.
  const QByteArray bomb = FakeDirectory::Compress(QByteArray(80 * 1024 * 1024, '\0'), C::Gzip);
  EXPECT_FALSE(http_inflate::Decode(bomb, "gzip").has_value());
}
