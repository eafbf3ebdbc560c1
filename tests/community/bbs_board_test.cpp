// The board's logic: posts, pages, deletes, required fields, escaping, the
// log files and the options file. The HTTP side is in bbs_server_test.
#include "community/bbs_board.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include "community/bbs_fixture.h"
#include "platform/mem_ini_file.h"
#include "platform/sjis_text.h"
#include "ui/trip_name.h"

namespace {

// The brace list fills the decoded post in the order from, mail, message, so the optional mail
// argument comes last here but second in the struct.
TBBSBoard::TDecoded Post(const QString& from, const QString& message, const QString& mail = {}) {
  return {from, mail, message};
}

// The post numbers a page shows, in order.
QList<int> Numbers(const QString& page) {
  // Matches every post-number span in document order; a deleted post shows no span, so its number
  // is simply absent from the list.
  QList<int> numbers;
  static const QRegularExpression num(QStringLiteral("<span class=\"num\">(\\d+)</span>"));
  for (auto it = num.globalMatch(page); it.hasNext();) numbers.append(it.next().captured(1).toInt());
  return numbers;
}

void AddPosts(TBBSBoard& board, int count) {
  // Each message is the loop index, so every post differs. An ASSERT here returns only from this
  // helper, not from the calling test. An empty line back means the board refused to store the
  // post.
  for (int i = 0; i < count; ++i) ASSERT_FALSE(board.AddPost(Post("a", QString::number(i)), "ID").isEmpty());
}

}  // namespace

TEST(BBSBoard, PostsGetHandleCryptCodeAndNumbers) {
  BBSBoardFixture f;
  // An empty name is stored as the no-name handle. The returned text is the stored log line, split
  // on tabs into six fields: field 0 is the number, 1 the name, 3 the message and 5 the ID.
  const QString first = f.Board.AddPost(Post({}, "hello"), "ABC");
  const QStringList fields = TBBSLog::Fields(first);
  ASSERT_EQ(fields.size(), 6);
  EXPECT_EQ(fields[0], "1");
  EXPECT_EQ(fields[1], QStringLiteral("名無しさん"));
  EXPECT_EQ(fields[3], "hello");
  EXPECT_EQ(fields[5], "ABC");
  // A name holding '#' is stored in the form BuildTripName gives it; the next check shows that
  // form begins with the name and ◆.
  EXPECT_EQ(TBBSLog::Fields(f.Board.AddPost(Post(QStringLiteral("太郎#secret"), "x"), "ABC"))[1],
            BuildTripName(QStringLiteral("太郎#secret")));
  EXPECT_TRUE(BuildTripName(QStringLiteral("太郎#secret")).startsWith(QStringLiteral("太郎◆")));
  // A ◆ typed into the name is stored as ◇, so only BuildTripName can produce the ◆ form.
  EXPECT_EQ(TBBSLog::Fields(f.Board.AddPost(Post(QStringLiteral("偽◆"), "x"), "ABC"))[1],
            QStringLiteral("偽◇"));
  // Three posts give a count of 4 because the header line the fixture's Reset writes is counted
  // too.
  EXPECT_EQ(f.Board.Log().Count(), 4);
}

TEST(BBSBoard, NothingIsStoredBeforeTheLogHasAHeader) {
  // Passing false skips Reset, so the log has no header line; both direct posts and HTTP posts are
  // refused until it has one.
  BBSBoardFixture f(false);
  EXPECT_TRUE(f.Board.AddPost(Post("a", "b"), "ID").isEmpty());
  EXPECT_EQ(f.Board.Log().Count(), 0);
  TBBSRequest r;
  r.Path = "/write.cgi";
  r.Body = "FROM=a&MESSAGE=b";
  // The HTTP path answers with the MSG_BBS_NOT_INIT text instead of storing the post.
  EXPECT_EQ(QString::fromUtf8(f.Board.Handle(r).Body), f.Dir.Text("MSG_BBS_NOT_INIT"));
}

TEST(BBSBoard, RequiredFieldsTable) {
  BBSBoardFixture f;
  struct Case {
    bool name, mail, msg;
    TBBSBoard::TDecoded post;
    bool ok;
  } cases[] = {
      {false, false, true, Post("", "m"), true},   {false, false, true, Post("n", ""), false},
      {false, false, false, Post("", ""), true},   {true, false, false, Post("", "m"), false},
      {false, true, false, Post("n", "m"), false}, {false, true, false, Post("n", "m", "x@y"), true},
  };
  for (const Case& c : cases) {
    // The current settings are copied and changed, so options this test does not touch keep the
    // fixture's values.
    TBBSSettings s = f.Board.Settings();
    s.RequireName = c.name;
    s.RequireMail = c.mail;
    s.RequireMsg = c.msg;
    f.Board.SetSettings(s);
    // On failure the three flags are printed to show which row broke.
    EXPECT_EQ(f.Board.WriteOKCheck(c.post), c.ok) << c.name << c.mail << c.msg;
  }
}

TEST(BBSBoard, QueriesSelectPosts) {
  BBSBoardFixture f;
  AddPosts(f.Board, 30);
  QList<int> all;
  for (int i = 1; i <= 30; ++i) all.append(i);
  // "-n" shows the last n posts; with 30 posts, -50 shows all 30 and -5 shows 26 to 30.
  EXPECT_EQ(Numbers(f.Board.PageHtml("-50", {}, {})), all);
  EXPECT_EQ(Numbers(f.Board.PageHtml("-5", {}, {})), (QList<int>{26, 27, 28, 29, 30}));
  // An empty query and one that is not a number both show everything here.
  EXPECT_EQ(Numbers(f.Board.PageHtml("", {}, {})), all);
  EXPECT_EQ(Numbers(f.Board.PageHtml("abc", {}, {})), all);
  EXPECT_EQ(Numbers(f.Board.PageHtml("99999999999999999999", {}, {})), all);  // not a number: 0
  // A start past the last post shows no post at all.
  EXPECT_EQ(Numbers(f.Board.PageHtml("31", {}, {})), QList<int>{});
  AddPosts(f.Board, 120);
  // A start of n shows posts n through n+100. With 150 posts, 20 gives 20 to 120 (101 posts), and
  // 0 ends at 100.
  const QList<int> from20 = Numbers(f.Board.PageHtml("20", {}, {}));
  ASSERT_EQ(from20.size(), 101);
  EXPECT_EQ(from20.first(), 20);
  EXPECT_EQ(from20.last(), 120);
  EXPECT_EQ(Numbers(f.Board.PageHtml("0", {}, {})).last(), 100);
}

TEST(BBSBoard, PageLinksStepByATenthOfThePosts) {
  BBSBoardFixture f;
  // The step is a tenth of the post count. The links run 1, 2, 4 and so on up to 22, followed by
  // the latest-50 link.
  AddPosts(f.Board, 25);  // step round(2.5) = 2 (halves to even)
  const QString page = f.Board.PageHtml("", {}, {});
  EXPECT_TRUE(
      page.contains(QStringLiteral("<a href=\"?1\">1-</a> <a href=\"?2\">2-</a> <a href=\"?4\">4-</a> ")));
  EXPECT_TRUE(page.contains(QStringLiteral("<a href=\"?22\">22-</a> <a href=\"?-50\">最新50</a>")));
  // No link is made to 24 even though post 24 exists.
  EXPECT_FALSE(page.contains(QStringLiteral("?24\"")));
  BBSBoardFixture small;
  // With 2 posts a tenth rounds to 0; the step is raised to 1, and only the ?1 link appears before
  // the latest-50 link.
  AddPosts(small.Board, 2);  // step at least 1
  EXPECT_TRUE(small.Board.PageHtml("", {}, {})
                  .contains(QStringLiteral("<a href=\"?1\">1-</a> <a href=\"?-50\">最新50</a>")));
}

TEST(BBSBoard, DeletedPostKeepsItsNumberAndLeavesBothViews) {
  BBSBoardFixture f;
  AddPosts(f.Board, 3);
  // The first delete of post 2 succeeds. Deleting it again, or deleting post 9 that never existed,
  // returns false.
  EXPECT_TRUE(f.Board.DeletePost(2));
  EXPECT_FALSE(f.Board.DeletePost(2));
  EXPECT_FALSE(f.Board.DeletePost(9));
  // The deleted line keeps only its number and a tab, so line index still equals post number, and
  // the next post is numbered 4, not 3.
  EXPECT_EQ(f.Board.Log().Lines()[2], "2\t");
  EXPECT_EQ(Numbers(f.Board.PageHtml("", {}, {})), (QList<int>{1, 3}));
  // The DJ view drops the deleted post just as the listener page does.
  EXPECT_EQ(Numbers(f.Board.DJViewHtml()), (QList<int>{1, 3}));
  EXPECT_EQ(TBBSLog::Fields(f.Board.AddPost(Post("a", "b"), "ID"))[0], "4");
}

TEST(BBSBoard, MarkupInAnyFieldShowsAsText) {
  BBSBoardFixture f;
  f.Board.SetTitle(QStringLiteral("<b>title</b>"));
  // Markup is placed in the title, name, message, mail and ID at once, so any field that is not
  // escaped would show up in the checks below.
  f.Board.AddPost(
      Post(QStringLiteral("<script>alert(1)</script>"), QStringLiteral("<img src=x onerror=alert(2)>"),
           QStringLiteral("\"><script>alert(3)</script>")),
      QStringLiteral("<i>"));
  // A post that quotes a placeholder keeps it as text.
  f.Board.AddPost(Post(QStringLiteral("$MESSAGE$"), QStringLiteral("$INFO$ $NAME$")), "ID");
  // Both the listener page and the DJ view must escape everything. The listener page is also given
  // a quote-breaking second argument.
  for (const QString& page :
       {f.Board.PageHtml("", QStringLiteral("\"><script>"), {}), f.Board.DJViewHtml()}) {
    EXPECT_FALSE(page.contains(QStringLiteral("<script"))) << qPrintable(page);
    EXPECT_FALSE(page.contains(QStringLiteral("<img"))) << qPrintable(page);
    EXPECT_FALSE(page.contains(QStringLiteral("<b>title"))) << qPrintable(page);
    EXPECT_TRUE(page.contains(QStringLiteral("&lt;img src=x onerror=alert(2)&gt;")));
    // The mail lands inside a mailto href with its quote and angle brackets escaped, so it cannot
    // close the attribute.
    EXPECT_TRUE(page.contains(QStringLiteral("href=\"mailto:&quot;&gt;&lt;script&gt;")));
    // Placeholders written in a post come out literally; post text is not filled in as part of the
    // template.
    EXPECT_TRUE(page.contains(QStringLiteral("<span class=\"name\">$MESSAGE$</span>")));
    EXPECT_TRUE(page.contains(QStringLiteral("$INFO$ $NAME$")));
  }
}

TEST(BBSBoard, InfoShowsTimeIDOnlyWhenAskedAndDeleteLinkInTheDJView) {
  BBSBoardFixture f;
  // The fixed clock makes the timestamp in the info line predictable.
  f.Board.SetClock([] { return QDateTime(QDate(2026, 12, 13), QTime(9, 8, 7), Qt::UTC); });
  const QString line = f.Board.AddPost(Post("a", "b"), "XYZ");
  // The info line is formatted as yyyy/MM/dd hh:mm:ss followed by ID:.
  EXPECT_TRUE(f.Board.PostHtml(line, false).contains(QStringLiteral("2026/12/13 09:08:07 ID:XYZ ")));
  // Passing true gives the DJ-view form of the post, which adds a vosta delete link carrying the
  // post number.
  EXPECT_TRUE(
      f.Board.PostHtml(line, true).contains(QStringLiteral("<a href=\"vosta://delete/1/\">削除</a>")));
  EXPECT_FALSE(f.Board.PostHtml(line, false).contains(QStringLiteral("vosta:")));
  TBBSSettings s = f.Board.Settings();
  s.ViewID = false;
  f.Board.SetSettings(s);
  // With ViewID turned off, the poster ID is left out of the info line.
  EXPECT_FALSE(f.Board.PostHtml(line, false).contains(QStringLiteral("XYZ")));
  // A deleted-post line renders as an empty string.
  EXPECT_TRUE(f.Board.PostHtml("1\t", false).isEmpty());
}

TEST(BBSBoard, AutoSaveWritesTheCurrentLogFileWhenAllowed) {
  BBSBoardFixture f;
  // The log file name is built from the clock's time.
  f.Board.SetClock([] { return QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)); });
  f.Board.AddPost(Post("a", "b"), "ID");
  EXPECT_TRUE(f.Board.CurrentLogFile().isEmpty());  // not writable: nothing saved
  f.Board.SetWritable(true);
  // Emoji and the wave dash are characters Shift_JIS cannot hold. The save must keep them intact.
  f.Board.AddPost(Post(QStringLiteral("絵文字"), QStringLiteral("😀 〜")), "ID");
  const QString file = f.Board.CurrentLogFile();
  // The file is created under bbs/ and named after the clock's time in yyyy_MM_dd hh_mm_ss form.
  EXPECT_EQ(file, f.Dir.File(QStringLiteral("bbs/2026_01_02 03_04_05.log")));
  TBBSLog loaded;
  ASSERT_TRUE(loaded.LoadFromFile(file));
  EXPECT_EQ(loaded.Lines(), f.Board.Log().Lines());  // nothing outside Shift_JIS is lost
  TBBSSettings s = f.Board.Settings();
  s.AutoSave = false;
  f.Board.SetSettings(s);
  // With AutoSave off this post stays in memory only, so the file keeps its 3 lines: the header
  // and two posts.
  f.Board.AddPost(Post("c", "d"), "ID");
  ASSERT_TRUE(loaded.LoadFromFile(file));
  EXPECT_EQ(loaded.Count(), 3);
}

TEST(BBSBoard, LoadingALogTakesItsTitleAndOlderShiftJISLogsLoad) {
  BBSBoardFixture f;
  const QString path = f.Dir.File(QStringLiteral("old.log"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // This builds an older log: Shift_JIS bytes with CRLF line ends, a header line and one post.
  file.write(sjis::Encode(TBBSLog::HeaderLine(QStringLiteral("昔のスレ")) +
                          "\r\n1\t名無し\t\tこんにちは\t0\tID\r\n"));
  file.close();
  ASSERT_TRUE(f.Board.LoadLog(path));
  // Loading a log takes the board's title from the log's header and makes that file the current
  // log file.
  EXPECT_EQ(f.Board.Settings().Title, QStringLiteral("昔のスレ"));
  EXPECT_EQ(f.Board.CurrentLogFile(), path);
  EXPECT_TRUE(f.Board.PageHtml("", {}, {}).contains(QStringLiteral("こんにちは")));
  // A failed load leaves the previously loaded log in place, still with 2 lines.
  EXPECT_FALSE(f.Board.LoadLog(f.Dir.File(QStringLiteral("missing.log"))));
  EXPECT_EQ(f.Board.Log().Count(), 2);
}

TEST(BBSBoard, OptionsFileRoundTripAndUnknownDesignFallsBackToTheFirst) {
  BBSBoardFixture f;
  TBBSSettings s;
  s.Title = QStringLiteral("今夜の放送");
  s.NoNameHandle = QStringLiteral("リスナー");
  s.RequireMail = true;
  s.ViewID = false;
  s.MasterName = QStringLiteral("DJ");
  f.Board.SetSettings(s);
  // Saving is refused until SetWritable(true) is called.
  EXPECT_FALSE(f.Board.SaveSettingsFile());  // may not write
  f.Board.SetWritable(true);
  ASSERT_TRUE(f.Board.SaveSettingsFile());
  // A second board on the same program directory reads the options file back.
  TBBSBoard other(f.Dir.Path(), f.Dir.Messages());
  other.LoadSettingsFile();
  EXPECT_EQ(other.Settings().Title, s.Title);
  EXPECT_EQ(other.Settings().NoNameHandle, s.NoNameHandle);
  EXPECT_TRUE(other.Settings().RequireMail);
  EXPECT_FALSE(other.Settings().ViewID);
  EXPECT_EQ(other.Settings().MasterName, QStringLiteral("DJ"));
  // An unknown design name still returns true; the board falls back to default.dsn.
  EXPECT_TRUE(other.SelectDesign(QStringLiteral("nonexistent.dsn")));
  EXPECT_EQ(other.Settings().Design, QStringLiteral("default.dsn"));
  // Pages are declared as UTF-8.
  EXPECT_TRUE(other.PageHtml("", {}, {}).contains(QStringLiteral("<meta charset=\"UTF-8\">")));
}
