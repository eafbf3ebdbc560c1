/*
 * Tests the announcement settings dialog against a fake HTTP API. The dialog gets injected
 * functions for message text, template variables, the DJ name, the clock, opening a URL and
 * showing information. Each of these is replaced by a recorder or a fixed value, so the previews,
 * timestamps and request bodies can be predicted. The fixture points the API base at the fake and
 * preloads answers for the request token, access token and status update endpoints. The tests
 * cover the template preview and placeholder insertion, the hints shown under disabled buttons,
 * the PIN login flow followed by a test post, refused login steps, and a layout check with an
 * optional screenshot.
 */
#include "community/ui/dialog_twitter.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "announce_fake_api.h"
#include "community/twitter_fingerprint.h"
#include "support/event_pump.h"
#include "support/widget_app.h"

namespace {

// Fixed clock returned by the dialog's `Now` hook, so the login time and the time prefix of the
// test post are known in advance.
const QDateTime kNow(QDate(2026, 12, 13), QTime(21, 5, 0));

class DialogTwitterTest : public ::testing::Test {
 protected:
  // The widget application is created once for the whole suite, because every test here builds
  // widgets.
  static void SetUpTestSuite() { testenv::WidgetApp(); }
  void SetUp() override {
    // The fake answers in the order the PIN flow uses them: request token, access token, then
    // status update.
    api.Set("/oauth/request_token", {200, "oauth_token=REQ1&oauth_token_secret=rs&oauth_callback_confirmed=true"});
    api.Set("/oauth/access_token", {200, "oauth_token=9-ACC&oauth_token_secret=as&user_id=9&screen_name=dj_nine"});
    api.Set("/1.1/statuses/update.json", {200, "{}", "application/json"});
    config.ApiBase = api.Base();
    config.AuthorizeBase = "https://auth.example";
    config.ConsumerKey = "key";
    config.ConsumerSecret = "secret";
    // Wraps each message key in angle brackets, so the output shows which key the dialog used, for
    // example `<MSG_TWEETTEST>`.
    dialog = std::make_unique<TDialogTwitter>(
        config, [](const QString& k) { return QStringLiteral("<%1>").arg(k); },
        [] {
          TTweetVars v;
          v.Title = "夜のラジオ";
          v.PlayURL = "http://127.0.0.1:8000/live";
          return v;
        },
        [] { return QStringLiteral("たろう◆xyz"); });
    // Records each URL instead of opening a browser, and reports success so the flow goes on to
    // the PIN view.
    dialog->OpenUrl = [this](const QUrl& u) {
      opened << u;
      return true;
    };
    dialog->ShowInfo = [this](const QString& c, const QString& t) { infos << (c + "|" + t); };
    dialog->Now = [] { return kNow; };
    TTwOptions o;
    o.Tweet_Template = "%TITLE% を放送中 %PURL%";
    o.TweetDelay = 5;
    // Starts unlinked, with a template that uses `%TITLE%` and `%PURL%`, so the initial preview
    // can be checked.
    dialog->SetState({}, o, {});
  }
  FakeAnnounceApi api;
  TTwitterConfig config;
  std::unique_ptr<TDialogTwitter> dialog;
  QList<QUrl> opened;
  QStringList infos;
};

TEST_F(DialogTwitterTest, PreviewPlaceholderButtonsAndVariableList) {
  EXPECT_EQ(dialog->MemoPreview->toPlainText(), QStringLiteral("夜のラジオ を放送中 http://127.0.0.1:8000/live"));
  dialog->EditTemplate->setText("A  B");
  // Places the cursor between the two spaces of "A  B", so inserting the placeholder there gives
  // "A %MESSAGE% B".
  dialog->EditTemplate->setCursorPosition(2);
  dialog->PlaceholderClick("%MESSAGE%");
  EXPECT_EQ(dialog->EditTemplate->text(), "A %MESSAGE% B");
  EXPECT_EQ(dialog->MemoPreview->toPlainText(), QStringLiteral("A <ここにメッセージが代入されます> B"));
  // Editing the template alone refreshes the preview, with no extra call.
  dialog->EditTemplate->setText("%DJ%");
  EXPECT_EQ(dialog->MemoPreview->toPlainText(), QStringLiteral("たろう◆xyz"));
  dialog->LabelTemplateClick();
  ASSERT_EQ(infos.size(), 1);
  EXPECT_TRUE(infos[0].startsWith(QStringLiteral("変数一覧|◇テンプレートに使用できる変数\n　タイトル\t%TITLE%")));
  // The options as the controls hold them.
  dialog->SpinDelay->setValue(12);
  EXPECT_EQ(dialog->Options().TweetDelay, 12);
  EXPECT_EQ(dialog->Options().Tweet_Template, "%DJ%");
  EXPECT_EQ(dialog->GridSession->item(0, 1)->text(), QStringLiteral("未ログイン"));
  EXPECT_FALSE(dialog->ButtonTestTweet->isEnabled());
}

// Settings that never logged in hold the zero date; the dialog says so and
// shows under the disabled buttons why they are disabled.
TEST_F(DialogTwitterTest, NeverLoggedInShowsNoDateAndSaysWhyButtonsAreOff) {
  TTwitterLinkState never;
  never.LoginDateTime = QDateTime(QDate(1899, 12, 30), QTime(0, 0));
  dialog->SetState(never, TTwOptions{}, {});
  dialog->show();
  EXPECT_EQ(dialog->GridSession->item(0, 1)->text(), QStringLiteral("未ログイン"));
  EXPECT_FALSE(dialog->ButtonTestTweet->isEnabled());
  EXPECT_TRUE(dialog->LabelSessionWhy->isVisible());
  EXPECT_TRUE(dialog->LabelSessionWhy->text().contains(QStringLiteral("ログイン")));
  EXPECT_FALSE(dialog->ButtonTestFediverse->isEnabled());
  EXPECT_TRUE(dialog->LabelFediverseWhy->isVisible());
  // The Fediverse test button reacts to edits: once both the server and the token are filled, it
  // turns on and its hint hides.
  dialog->EditFediServer->setText("mstdn.example");
  dialog->EditFediToken->setText("token");
  EXPECT_TRUE(dialog->ButtonTestFediverse->isEnabled());
  EXPECT_FALSE(dialog->LabelFediverseWhy->isVisible());
  dialog->hide();
}

TEST_F(DialogTwitterTest, PinLoginLinksTheAccountAndTheTestTweetReportsItsStatus) {
  // Login first fetches a request token, then opens the authorisation URL that carries that token
  // and switches to the PIN view.
  dialog->ButtonLoginClick();
  ASSERT_TRUE(testenv::PumpUntil([&] { return dialog->View() == TDialogTwitter::vPin; }));
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].toString(), "https://auth.example/oauth/authorize?oauth_token=REQ1");
  dialog->EditPin->setText("7654321");
  // The view switches to waiting at once, before the access token reply arrives.
  dialog->ButtonPinLoginClick();
  EXPECT_EQ(dialog->View(), TDialogTwitter::vWaiting);
  ASSERT_TRUE(testenv::PumpUntil([&] { return dialog->View() == TDialogTwitter::vMain; }));
  const TTwitterLinkState s = dialog->State();
  EXPECT_EQ(s.AccessToken, "9-ACC");
  EXPECT_EQ(s.AccessTokenSecret, "as");
  // The stored hash must equal the fingerprint of the new token and secret, and grid row 3 shows
  // that same hash.
  EXPECT_EQ(s.TokenHash, MakeTokenFingerPrint("9-ACC", "as"));
  EXPECT_EQ(s.ScreenName, "dj_nine");
  EXPECT_EQ(s.UserID, "9");
  EXPECT_EQ(s.LoginDateTime, kNow);
  EXPECT_EQ(dialog->GridSession->item(0, 1)->text(), "2026/12/13 21:05:00");
  EXPECT_EQ(dialog->GridSession->item(3, 1)->text(), s.TokenHash);
  // Request 1 is the access token exchange, and the entered PIN must travel as the verifier in its
  // Authorization header.
  EXPECT_NE(api.Requests()[1].authorization.find("oauth_verifier=\"7654321\""), std::string::npos);

  ASSERT_TRUE(dialog->ButtonTestTweet->isEnabled());
  dialog->ButtonTestTweetClick();
  ASSERT_TRUE(testenv::PumpUntil([&] { return !infos.isEmpty(); }));
  EXPECT_EQ(infos[0], "Information|<MSG_TWEETTESTBODY> (StatusCode = 200)");
  const auto reqs = api.Requests();
  // There are three requests in all: request token, access token and the status update sent by the
  // test post.
  ASSERT_EQ(reqs.size(), 3u);
  // The body is decoded before comparison; its text is the fixed clock time in brackets followed
  // by the test message key.
  EXPECT_EQ(QUrl::fromPercentEncoding(QByteArray::fromStdString(reqs[2].body)),
            "status=[2026/12/13 21:05:00] <MSG_TWEETTEST>");

  dialog->ButtonDeleteSessionClick();
  EXPECT_EQ(dialog->Outcome(), TDialogTwitter::TOutcome::DeleteSession);
  EXPECT_FALSE(dialog->State().Linked());
}

TEST_F(DialogTwitterTest, RefusedStepsKeepTheLinkedAccountAndSayWhy) {
  // An account that is already linked, so the test can check that failed steps keep it unchanged.
  TTwitterLinkState before{"1-old", "olds", MakeTokenFingerPrint("1-old", "olds"), kNow.addDays(-1), "old", "1"};
  dialog->SetState(before, TTwOptions{}, {});
  api.Set("/oauth/access_token", {401, "Invalid oauth_verifier parameter"});
  dialog->ButtonLoginClick();
  ASSERT_TRUE(testenv::PumpUntil([&] { return dialog->View() == TDialogTwitter::vPin; }));
  // No PIN is entered; the fake refuses the exchange with 401 in any case.
  dialog->ButtonPinLoginClick();
  ASSERT_TRUE(testenv::PumpUntil([&] { return dialog->View() == TDialogTwitter::vMain; }));
  // A refused exchange returns to the main view and keeps the old link state as it was.
  EXPECT_EQ(dialog->State(), before);
  EXPECT_TRUE(dialog->LabelStatus->text().contains("Code=401")) << dialog->LabelStatus->text().toStdString();

  // When the request token step fails, no authorisation page is opened and the main view stays.
  api.Set("/oauth/request_token", {500, "over capacity"});
  dialog->ButtonLoginClick();
  ASSERT_TRUE(testenv::PumpUntil([&] { return dialog->LabelStatus->text().contains("Code=500"); }));
  EXPECT_EQ(dialog->View(), TDialogTwitter::vMain);
  EXPECT_EQ(opened.size(), 1);  // no authorisation page without a request token

  // Without application credentials the account buttons are off and say why.
  TTwitterConfig none;
  // An empty config with empty functions must still build, with the account buttons disabled.
  TDialogTwitter bare(none, {}, {}, {});
  bare.SetState(before, TTwOptions{}, {});
  EXPECT_FALSE(bare.ButtonLogin->isEnabled());
  EXPECT_FALSE(bare.ButtonTestTweet->isEnabled());
  EXPECT_TRUE(bare.ButtonLogin->toolTip().contains("TAVIREL_TWITTER_KEY"));
}

TEST_F(DialogTwitterTest, Screenshot) {
  TTwitterLinkState s{"9-ACC", "as", MakeTokenFingerPrint("9-ACC", "as"), kNow, "dj_nine", "9"};
  // Fills the dialog with a linked account, options and Fediverse settings, so the screenshot
  // shows every section filled.
  dialog->SetState(s, TTwOptions{true, true, 0, 10, "%TITLE% を放送中です %PURL% #ラジオ"},
                   {true, "mstdn.example", "token"});
  dialog->show();
  // Lets the layout settle before its size is measured.
  testenv::PumpFor(50);
  // 閉じる stays on a 768 px screen with a 40 px panel and a 38 px title bar.
  EXPECT_LE(dialog->height(), 768 - 40 - 38);
  EXPECT_LE(dialog->minimumSizeHint().height(), 768 - 40 - 38);
  EXPECT_TRUE(dialog->ButtonClose->isVisible());
  const QPixmap shot = dialog->grab();
  EXPECT_FALSE(shot.isNull());
  // Written only on request, into the folder the environment names (docs/screenshots).
  const QString dir = qEnvironmentVariable("TAVIREL_SCREENSHOT_DIR");
  if (!dir.isEmpty()) {
    EXPECT_TRUE(shot.save(dir + "/twitter_dialog.png"));
  }
  dialog->hide();
}

}  // namespace
