/*
 * Checks that TStartInputCheck::Check accepts program settings that can be sent and refuses the
 * rest, reporting the faulty field (server, port or mount) and a message that names it. Every case
 * is a row in one table, built with the Program helper and run in a single loop. The rows also pin
 * down the rules that depend on the program: type 1 limits the port to 65534 and skips the mount
 * check, while offline mode skips the server and port checks but still checks the mount. ItemName
 * gives each field's English label.
 */
#include "app/start_input_check.h"

#include <gtest/gtest.h>

namespace {

// Fills only the fields the rows vary. Type defaults to 0 and offline to false, so most rows
// describe an ordinary online program; every other field keeps TProgramInfo's defaults.
TProgramInfo Program(const QString& server, int port, const QString& mount, int type = 0,
                     bool offline = false) {
  TProgramInfo p;
  p.Server = server;
  p.Port = port;
  p.Mount = mount;
  p.Type = type;
  p.OfflineMode = offline;
  return p;
}

}  // namespace

TEST(StartInputCheck, RefusesWhatCannotBeSentAndNamesTheItem) {
  using F = TStartInputCheck::TField;
  // One row per case: the label traced on failure, the input, the field expected to be blamed, and
  // a fragment the refusal text must contain.
  const struct {
    const char* name;
    TProgramInfo program;
    F field;
    const char* says;  // part of the message: the item it names
  } cases[] = {
      {"usable", Program("127.0.0.1", 8000, "/live"), F::None, ""},
      {"lowest and highest port", Program("radio.example", 1, "/a"), F::None, ""},
      {"highest port", Program("radio.example", 65535, "/a"), F::None, ""},
      {"empty mount gets a generated one", Program("radio.example", 8000, ""), F::None, ""},
      {"bracketed IPv6", Program("[::1]", 8000, "/live"), F::None, ""},
      {"empty server", Program("", 8000, "/live"), F::Server, "「サーバー」"},
      {"blank server", Program("  　", 8000, "/live"), F::Server, "「サーバー」"},
      {"server with a blank", Program("radio example", 8000, "/live"), F::Server, "「サーバー」"},
      {"server with a line break", Program("radio.example\r\nX-Evil: 1", 8000, "/live"), F::Server,
       "「サーバー」"},
      {"port 0", Program("radio.example", 0, "/live"), F::Port, "ポート番号 0 は使えません"},
      {"typed 99999", Program("radio.example", 99999, "/live"), F::Port, "ポート番号 99999 は使えません"},
      {"negative port", Program("radio.example", -1, "/live"), F::Port, "「ポート」"},
      {"SHOUTcast sends to port + 1", Program("radio.example", 65535, "", 1), F::Port, "1～65534"},
      {"mount with a blank", Program("radio.example", 8000, "/my live"), F::Mount, "「マウント」"},
      {"mount with a full-width blank", Program("radio.example", 8000, "/my　live"), F::Mount,
       "「マウント」"},
      {"mount with a tab", Program("radio.example", 8000, "/live\t"), F::Mount, "「マウント」"},
      {"mount with a line break", Program("radio.example", 8000, "/live\r\nX-Evil: 1"), F::Mount,
       "「マウント」"},
      {"mount with NUL", Program("radio.example", 8000, QString("/li") + QChar(0) + "ve"), F::Mount,
       "「マウント」"},
      {"mount with a query", Program("radio.example", 8000, "/live?x=1"), F::Mount, "「マウント」に使えない文字「?」"},
      {"mount with a fragment", Program("radio.example", 8000, "/live#1"), F::Mount, "使えない文字「#」"},
      {"mount with a percent", Program("radio.example", 8000, "/100%"), F::Mount, "使えない文字「%」"},
      {"mount with a quote", Program("radio.example", 8000, "/a\"b"), F::Mount, "使えない文字「\"」"},
      {"Japanese mount goes out", Program("radio.example", 8000, "/夜の放送-1.mp3"), F::None, ""},
      {"SHOUTcast has no mount", Program("radio.example", 8000, "/my live", 1), F::None, ""},
      {"SHOUTcast ignores a query", Program("radio.example", 8000, "/a?b", 1), F::None, ""},
      {"offline: server and port unused", Program("", 0, "/live", 0, true), F::None, ""},
      {"offline: the mount still goes out", Program("", 0, "/a b", 0, true), F::Mount, "「マウント」"},
  };
  for (const auto& c : cases) {
    // Tags every failure below with the row's label, since all rows share these expectations.
    SCOPED_TRACE(c.name);
    const TStartInputCheck::TResult r = TStartInputCheck::Check(c.program);
    EXPECT_EQ(r.field, c.field);
    // Ok() must agree with the field, so a row can't pass with a blamed field but an Ok result, or
    // the other way round.
    EXPECT_EQ(r.Ok(), c.field == F::None);
    // A refusal always carries text and an acceptance never does.
    EXPECT_EQ(r.text.isEmpty(), c.field == F::None);
    EXPECT_TRUE(r.text.contains(QString::fromUtf8(c.says))) << r.text.toStdString();
  }
  // The labels are fixed English names, separate from the messages checked above.
  EXPECT_EQ(TStartInputCheck::ItemName(F::Server), "Server");
  EXPECT_EQ(TStartInputCheck::ItemName(F::Port), "Port");
  EXPECT_EQ(TStartInputCheck::ItemName(F::Mount), "Mount");
}
