/*
 * Tests how tweet templates are expanded, the default template shipped in the data files, the
 * preview values and the variable list. It also tests the fingerprint that ties a stored access
 * token to its secret.
 */
#include "community/twitter_template.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

#include "community/twitter_fingerprint.h"

namespace {

TTweetVars Vars() {
  TTweetVars v;
  // The title contains "%DJ%" to show that inserted values are not scanned again.
  v.Title = "夜のラジオ %DJ%";
  v.Genre = "トーク";
  v.Explain = "説明";
  v.URL = "http://example.org/";
  v.PlayURL = "http://127.0.0.1:8000/live";
  v.Message = "よろしく";
  v.DetailURL = "http://ladio.example/src/abcd";
  v.DJ = "たろう◆abc";
  return v;
}

TEST(TweetTemplate, PlaceholdersAreFilledOnceAndUnknownOnesDisappear) {
  // Names match in any case, unknown names are dropped, and a % that does not close a name stays
  // as it is. %RURL% gives URL, while %URL% and %PURL% both give PlayURL.
  struct Case {
    const char* templ;
    const char* out;
  } cases[] = {
      {"%title%-%NOPE%", "夜のラジオ %DJ%-"},  // lower case works; the title's "%DJ%" is not expanded
      {"%TITLE% / %GENRE% / %DESC% / %RURL% / %PURL%", "夜のラジオ %DJ% / トーク / 説明 / http://example.org/ / http://127.0.0.1:8000/live"},
      {"%Message% %DURL% %dj%", "よろしく http://ladio.example/src/abcd たろう◆abc"},
      {"100% 本気 %", "100% 本気 %"},  // no name between the percent signs
      {"%%TITLE%%", "%夜のラジオ %DJ%%"},
      {"%URL% も再生URL", "http://127.0.0.1:8000/live も再生URL"},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(twitter_template::BuildTweetBody(QString::fromUtf8(c.templ), Vars()), QString::fromUtf8(c.out)) << c.templ;
}

// The template a fresh install announces with carries the station's address.
TEST(TweetTemplate, ShippedDefaultAnnouncesTheListeningAddress) {
  QFile file(QStringLiteral(TAVIREL_SOURCE_DIR "/data/sjis/Messages.ini"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QString templ;
  for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
    if (line.startsWith(QStringLiteral("MSG_TWEETTEMPLATE="))) templ = line.mid(18).trimmed();
  ASSERT_FALSE(templ.isEmpty());
  EXPECT_EQ(twitter_template::BuildTweetBody(templ, Vars()),
            QStringLiteral("夜のラジオ %DJ% を放送中です http://127.0.0.1:8000/live"));
}

TEST(TweetTemplate, PreviewMessageVariableListAndMessageDetection) {
  // The preview swaps in a fixed message text, a detail address ending in xxxx and the given
  // display name.
  const TTweetVars p = twitter_template::PreviewVars(Vars(), "表示名◆xyz");
  EXPECT_EQ(twitter_template::BuildTweetBody("%MESSAGE%|%DURL%|%DJ%", p),
            QStringLiteral("<ここにメッセージが代入されます>|http://ladio.example/src/xxxx|表示名◆xyz"));
  EXPECT_TRUE(twitter_template::NeedsMessage("a %message% b"));
  EXPECT_FALSE(twitter_template::NeedsMessage("%TITLE%"));
  // Empty lines are skipped, leaving a heading and eight lines, each made of a label, a tab and
  // the placeholder.
  const QStringList lines = twitter_template::VariableListText().split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 9);
  EXPECT_EQ(lines[0], QStringLiteral("◇テンプレートに使用できる変数"));
  EXPECT_EQ(lines[1], QStringLiteral("　タイトル\t%TITLE%"));
  EXPECT_EQ(lines[8], QStringLiteral("　メッセージ\t%MESSAGE%"));
}

TEST(TokenFingerPrint, TwentyTwoCharactersThatFollowThePair) {
  const QString f = MakeTokenFingerPrint("123-abc", "secret");
  EXPECT_EQ(f.size(), 22);
  EXPECT_FALSE(f.contains('='));
  EXPECT_EQ(f, MakeTokenFingerPrint("123-abc", "secret"));
  EXPECT_NE(f, MakeTokenFingerPrint("123-abd", "secret"));
  EXPECT_NE(f, MakeTokenFingerPrint("123-abc", "secres"));
  // A mismatch is reported for a fingerprint not made from this pair, but not when both the token
  // and the secret are empty.
  EXPECT_FALSE(FingerPrintMismatch("123-abc", "secret", f));
  EXPECT_TRUE(FingerPrintMismatch("123-abc", "secret", "made-with-another-mask"));
  EXPECT_TRUE(FingerPrintMismatch("123-abc", "edited", f));
  EXPECT_FALSE(FingerPrintMismatch("", "", "anything"));  // nothing stored: nothing to discard
}

}  // namespace
