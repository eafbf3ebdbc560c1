// Server list ("Servers.ini") and genre list ("Genre.ini").
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "general/genre_list.h"
#include "general/server_list.h"
#include "platform/service_hosts.h"
#include "platform/sjis_text.h"

namespace {

// Spaces around the colon are trimmed. Blank lines, lines without a colon and ":8000" with no host
// are skipped. "[::1]:9000" keeps its brackets, and "bad.example:abc" stays with port 0.
TEST(ServerList, ParsesLinesAndSkipsThoseWithoutPort) {
  const TServerList list = TServerList::Parse(
      sjis::Encode(QStringLiteral("127.0.0.1:8010\r\nradio.example.jp : 8000\r\n\r\nno-colon-line\r\n"
                                  "[::1]:9000\r\nbad.example:abc\r\n:8000\r\n")));
  const QList<TServerEntry> expected = {{"127.0.0.1", 8010}, {"radio.example.jp", 8000},
                                        {"[::1]", 9000},     {"bad.example", 0}};
  EXPECT_EQ(list.Entries(), expected);
  EXPECT_EQ(list.PortFor("radio.example.jp"), 8000);
  EXPECT_EQ(list.PortFor("elsewhere"), std::nullopt);
  // A missing file gives an empty list, not an error.
  EXPECT_TRUE(TServerList::Load("/nonexistent/Servers.ini").Entries().isEmpty());
}

TEST(ServerList, ServerTypeChangeUsesListedPort) {
  const TServerList list({{"127.0.0.1", 8010}});
  EXPECT_EQ(list.ForServerType(1), (TServerEntry{"127.0.0.1", 8010}));
  EXPECT_EQ(list.ForServerType(0), (TServerEntry{QString::fromLatin1(hosts::kLadioRelayHost), 8000}));
  EXPECT_EQ(TServerList().ForServerType(1), (TServerEntry{"127.0.0.1", 8000}));
}

// Shift_JIS with CRLF keeps an empty line as an empty genre, a UTF-8 byte order mark is dropped,
// and an empty file gives no genres.
TEST(GenreList, LinesInEveryEncodingAndJoin) {
  QTemporaryDir dir;
  struct Case {
    QByteArray bytes;
    QStringList expected;
  } cases[] = {
      {sjis::Encode(QStringLiteral("ロック\r\n\r\nトーク\r\n")), {"ロック", "", "トーク"}},
      {QByteArray("\xEF\xBB\xBF") + QStringLiteral("アニメ\nJ-POP").toUtf8(), {"アニメ", "J-POP"}},
      {QByteArray(), {}},
  };
  for (const Case& c : cases) {
    QFile f(dir.filePath("Genre.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.bytes);
    f.close();
    EXPECT_EQ(LoadGenreList(f.fileName()), c.expected);
  }
  EXPECT_TRUE(LoadGenreList(dir.filePath("missing.ini")).isEmpty());
  // Genres are joined with the Japanese comma "、"; an empty list gives an empty string.
  EXPECT_EQ(JoinGenres({"ロック", "トーク"}), QStringLiteral("ロック、トーク"));
  EXPECT_EQ(JoinGenres({}), QString());
}

}  // namespace
