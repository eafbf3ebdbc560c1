// The board in a real browser: headless Chromium (Debian's) posts through a
// form the way a listener's browser does, follows the finish page back to the
// board, and the page it renders is checked: Japanese intact, cookies
// prefilling the form, and markup from posts inert (a script that ran would
// change the document's title). Skipped when Chromium is not installed.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "community/bbs_fixture.h"
#include "community/bbs_server.h"

namespace {

// The DOM Chromium ends with after loading `url` and `budgetMs` of page time.
QString DumpDom(const QString& chromium, const QString& profile, const QString& url, int budgetMs) {
  QProcess p;
  p.setProcessChannelMode(QProcess::SeparateChannels);
  p.start(chromium,
          {"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--user-data-dir=" + profile,
           QStringLiteral("--virtual-time-budget=%1").arg(budgetMs), "--dump-dom", url});
  if (!p.waitForFinished(90000)) {
    p.kill();
    p.waitForFinished();
    return {};
  }
  return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

TEST(BBSChromium, ListenerPostsFromABrowserAndSeesTheBoardAsText) {
  const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
  if (chromium.isEmpty()) GTEST_SKIP() << "chromium is not installed";
  BBSBoardFixture f;
  f.Board.SetTitle(QStringLiteral("今夜の放送"));
  TBBSServer server(f.Board);
  ASSERT_TRUE(server.Start(0, QStringLiteral("127.0.0.1")));

  // A page of the listener's own that submits to the board at once.
  QTemporaryDir tmp;
  QFile page(tmp.filePath("post.html"));
  ASSERT_TRUE(page.open(QIODevice::WriteOnly));
  page.write(QStringLiteral(
                 "<!DOCTYPE html><html><head><meta charset=\"UTF-8\"></head><body>"
                 "<form method=\"post\" action=\"http://127.0.0.1:%1/write.cgi\" accept-charset=\"UTF-8\">"
                 "<input name=\"FROM\" value=\"太郎#key\"><input name=\"MAIL\" value=\"sage\">"
                 "<textarea name=\"MESSAGE\">こんばんは&#10;&lt;script&gt;document.title='XSS'&lt;/script&gt;"
                 "&lt;img src=x onerror=\"document.title='XSS'\"&gt;</textarea></form>"
                 "<script>document.forms[0].submit()</script></body></html>")
                 .arg(server.Port())
                 .toUtf8());
  page.close();

  // Post, then the finish page's refresh leads back to the board.
  const QString dom = DumpDom(chromium, tmp.filePath("profile"), "file://" + page.fileName(), 8000);
  ASSERT_EQ(f.Board.Log().Count(), 2) << dom.toStdString();
  const QStringList post = TBBSLog::Fields(f.Board.Log().Lines()[1]);
  EXPECT_TRUE(post[1].startsWith(QStringLiteral("太郎◆")));
  EXPECT_EQ(post[3], QStringLiteral("こんばんは<br><script>document.title='XSS'</script>"
                                    "<img src=x onerror=\"document.title='XSS'\">"));
  ASSERT_TRUE(dom.contains(QStringLiteral("<title>今夜の放送</title>"))) << dom.toStdString();
  EXPECT_TRUE(dom.contains(QStringLiteral("value=\"太郎#key\"")));  // the From cookie prefills the form
  EXPECT_TRUE(dom.contains(QStringLiteral("value=\"sage\"")));
  EXPECT_TRUE(
      dom.contains(QStringLiteral("こんばんは<br>&lt;script&gt;document.title='XSS'&lt;/script&gt;")));
  EXPECT_FALSE(dom.contains(QStringLiteral("<img")));
  EXPECT_FALSE(dom.contains(QStringLiteral("XSS</title>")));
}
