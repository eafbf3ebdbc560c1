/*
 * Checks that Parse turns a relay list body into rows after its header, that TServerAndPort::Split
 * breaks host:port text apart, and that the parsed rows give jam bars and the sorted choices
 * offered in the wizard. The fixture is parsed twice, so a change to Parse shows up in both the
 * row test and the choice test.
 */
#include "community/relay_list.h"

#include <gtest/gtest.h>

#include <QFile>

#include "community/server_and_port.h"

namespace {

// Reads a file from the source tree's test data. An unreadable file yields an empty body, which
// parses to no rows, so the size check fails rather than the test crashing.
QByteArray Fixture(const char* name) {
  QFile f(QStringLiteral(TAVIREL_SOURCE_DIR "/tests/community/data/%1").arg(name));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(RelayList, ParsesTheFixtureRowByRow) {
  const QList<TJamObject> rows = relay_list::Parse(Fixture("server.dat"));
  // Header up to the first empty line skipped; the line without tabs, the one
  // with three tabs and the one without a colon left out; extra fields
  // ignored; bad numbers 0; the empty line after std7 is an ordinary short line.
  const QList<TJamObject> expected = {
      {"std1.ladio.example", 8000, 37, 12, 340, 45000},
      {"std2.ladio.example", 8010, 0, 40, 1200, 98000},
      {"std3.ladio.example", 8020, 4, 1, 3, 120},
      {"std5.ladio.example", 8040, 100, 2, 9, 8000},
      {"std6.ladio.example", 0, 0, 2, 0, 0},
      {"std7.ladio.example", 8050, 20, 1, 2, 3},
      {"std8.ladio.example", 8060, 5, 0, 0, 0},
  };
  // Sizes are asserted first so the loop below indexes both lists in range.
  ASSERT_EQ(rows.size(), expected.size());
  for (qsizetype i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], expected[i]) << "row " << i;
}

TEST(RelayList, HeaderAndFieldCountRules) {
  // Each case gives a body and the number of rows Parse must return. For "h\n\na:1\t1\t1\t1\t1"
  // the header is "h", the empty line ends it, and the one line with four tabs becomes a row. A
  // lone CR also ends a line, so the CR case yields two rows.
  struct Case {
    const char* name;
    QByteArray body;
    int rows;
  } cases[] = {
      {"no empty line: all header", "a:1\t1\t1\t1\t1\nb:2\t1\t1\t1\t1", 0},
      {"only empty line is the last", "h\na:1\t1\t1\t1\t1\n", 0},
      {"four tabs taken", "h\n\na:1\t1\t1\t1\t1", 1},
      {"three tabs ignored", "h\n\na:1\t1\t1\t1", 0},
      {"trailing tab gives a fifth empty field", "h\n\na:1\t1\t1\t1\t", 1},
      {"bare CR line ends", "h\r\ra:1\t1\t1\t1\t1\rb:2\t2\t2\t2\t2", 2},
      {"empty body", "", 0},
      {"header line is empty", "\na:1\t1\t1\t1\t1", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(relay_list::Parse(c.body).size(), c.rows) << c.name;
}

TEST(RelayList, ServerAndPortSplit) {
  // Split cuts at the first colon. The server is the text before it and the port is the number
  // after it, up to any next colon. An empty, non-numeric or too large number gives 0, and text
  // without a colon gives an empty server.
  struct Case {
    const char* text;
    const char* server;
    int port;
  } cases[] = {
      {"host:8000", "host", 8000},
      {"host:8000:extra", "host", 8000},
      {"host:", "host", 0},
      {"host:abc", "host", 0},
      {":8000", "", 8000},
      {"nocolon", "", 0},
      {"host:99999999999", "host", 0},
  };
  for (const Case& c : cases) {
    const TServerAndPort sp = TServerAndPort::Split(QString::fromLatin1(c.text));
    EXPECT_EQ(sp.Server, QString::fromLatin1(c.server)) << c.text;
    EXPECT_EQ(sp.Port, c.port) << c.text;
  }
}

TEST(RelayList, JamBarsAndWizardChoices) {
  // One bar for each full five of jam: 37 gives 7 bars and 4 gives none. Negative jam gives no
  // bar, and the bar never grows past 100 characters.
  EXPECT_EQ(relay_list::JamBar(37), QStringLiteral("|||||||"));
  EXPECT_EQ(relay_list::JamBar(4), QString());
  EXPECT_EQ(relay_list::JamBar(0), QString());
  EXPECT_EQ(relay_list::JamBar(100).size(), 20);
  EXPECT_EQ(relay_list::JamBar(-20), QString());
  EXPECT_EQ(relay_list::JamBar(2147483647).size(), 100);  // a wild figure stays a bar

  // Each choice's Text shows the server, the port and the jam in the form server:port [Jam:n].
  const QList<relay_list::TRelayChoice> choices =
      relay_list::WizardChoices(relay_list::Parse(Fixture("server.dat")));
  QStringList texts;
  for (const auto& c : choices) texts << c.Text;
  // Jam 0 rows (std2, std6) left out; least congested first.
  EXPECT_EQ(texts, QStringList({"std3.ladio.example:8020 [Jam:4]", "std8.ladio.example:8060 [Jam:5]",
                                "std7.ladio.example:8050 [Jam:20]", "std1.ladio.example:8000 [Jam:37]",
                                "std5.ladio.example:8040 [Jam:100]"}));
  EXPECT_FALSE(relay_list::Offered(TJamObject{"x", 1, 0}));
}
