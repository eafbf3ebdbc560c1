// The board window: listeners' posts reaching the DJ view, deletes through its
// "vosta://" links, the DJ's own posts through the native form, and the first
// showing with an address echo and a stand-in router on loopback.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>

#include "community/bbs_fixture.h"
#include "community/ui/form_bbs.h"
#include "net/upnp_fake_gateway.h"
#include "support/event_pump.h"
#include "support/test_env.h"
#include "support/widget_app.h"

namespace {

// Records what the window would have shown or asked.
struct Dialogs {
  // The texts the window showed and asked, in order. Answer is what every question returns.
  QStringList Shown, Asked;
  bool Answer = false;
};

TFormBBSOptions Options(const BBSProgramDir& dir, Dialogs& dialogs, QStringList* sounds = nullptr) {
  TFormBBSOptions o;
  o.ProgramDir = dir.Path();
  // Writable lets the window save options and logs. Port 0 lets the system pick a port; an empty
  // UPnP and no address lookup on show keep the window off the network.
  o.Writable = true;
  o.Messages = dir.Messages();
  o.Port = 0;
  o.Host = QStringLiteral("127.0.0.1");
  o.UPnP = {};
  o.FindAddressOnShow = false;
  // Both callbacks capture dialogs by reference, so it must outlive the window.
  o.Show = [&dialogs](const QString& text, const QString&) { dialogs.Shown.append(text); };
  o.Ask = [&dialogs](const QString& text) {
    dialogs.Asked.append(text);
    return dialogs.Answer;
  };
  // Sounds are recorded only when the caller passes a list.
  if (sounds) o.PlaySound = [sounds](const QString& file) { sounds->append(file); };
  return o;
}

bool PostOverHttp(int port, const std::string& body) {
  httplib::Client c("127.0.0.1", port);
  auto r = c.Post("/write.cgi", body, "application/x-www-form-urlencoded");
  // Counts as posted only on a 200 answer.
  return r && r->status == 200;
}

// An address-echo (or reachability) service on loopback: answers every
// request to its path with `answer`.
class EchoServer {
 public:
  explicit EchoServer(std::string answer) {
    // Every request to this path gets the answer plus a newline, as plain text.
    FServer.Get("/cgi-bin/ip.cgi", [answer](const httplib::Request&, httplib::Response& res) {
      res.set_content(answer + "\n", "text/plain");
    });
    // bind_to_any_port picks a free loopback port. The constructor then waits until the server
    // runs, so callers can request from it at once.
    FPort = FServer.bind_to_any_port("127.0.0.1");
    FThread = std::thread([this] { FServer.listen_after_bind(); });
    while (!FServer.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~EchoServer() {
    // Stop must come before join, because the listening thread returns only after the server
    // stops.
    FServer.stop();
    FThread.join();
  }
  QString Url() const { return QStringLiteral("http://127.0.0.1:%1/cgi-bin/ip.cgi").arg(FPort); }

 private:
  httplib::Server FServer;
  int FPort = 0;
  std::thread FThread;
};

}  // namespace

TEST(BBSWindow, ListenerPostsReachTheDJViewAndTheDJDeletesAndWrites) {
  testenv::WidgetApp();
  BBSProgramDir dir;
  Dialogs dialogs;
  QStringList sounds;
  // Allocated with new because closing the window deletes it; the QPointer shows when that has
  // happened.
  auto* form = new TFormBBS(Options(dir, dialogs, &sounds));
  QPointer<TFormBBS> alive(form);
  ASSERT_GT(form->ServerPort(), 0);
  // Answer is false, so the question about initialising is refused and the log stays at 0 lines.
  form->BitReload->click();  // an empty log asks to be initialised; no
  EXPECT_EQ(dialogs.Asked, QStringList{dir.Text("MSG_BBS_NEED_INIT")});
  EXPECT_EQ(form->Board().Log().Count(), 0);
  // The DJ view says what is missing until then.
  EXPECT_TRUE(form->LabelInitHint->isVisibleTo(form));
  EXPECT_TRUE(form->LabelInitHint->text().contains(QStringLiteral("「初期化」")));
  form->EditTitle->setText(QStringLiteral("今夜の放送"));
  // Initialising writes the header with the typed title and hides the hint.
  form->BitInit->click();
  EXPECT_FALSE(form->LabelInitHint->isVisibleTo(form));

  // Two listener posts, the second with an empty name, are sent as percent-encoded UTF-8.
  ASSERT_TRUE(PostOverHttp(form->ServerPort(),
                           "FROM=%E3%83%AA%E3%82%B9%E3%83%8A%E3%83%BC&MESSAGE=%E3%81%93%E3%82%93%E3%81%B0%E3%"
                           "82%93%E3%81%AF%EF%BC%81"));
  ASSERT_TRUE(PostOverHttp(form->ServerPort(), "FROM=&MESSAGE=%E6%9B%B2%E5%90%8D%E3%81%AF%EF%BC%9F"));
  // Events are pumped until the DJ view shows the second post.
  ASSERT_TRUE(testenv::PumpUntil(
      [&] { return form->WebBrowser->toPlainText().contains(QStringLiteral("曲名は？")); }));
  ASSERT_FALSE(sounds.isEmpty());  // posts arriving together sound once
  // No sound chosen: the one shipped with the program.
  EXPECT_EQ(sounds.first(), QDir(dir.Path()).absoluteFilePath(QStringLiteral("sound/chime_up.ogg")));
  const QString view = form->WebBrowser->toPlainText();
  EXPECT_TRUE(view.contains(QStringLiteral("こんばんは！"))) << view.toStdString();
  EXPECT_TRUE(view.contains(QStringLiteral("曲名は？")));
  EXPECT_TRUE(view.contains(QStringLiteral("今夜の放送")));

  // The delete link for post 1 empties its line to the number and a tab, and the DJ view redraws
  // without it.
  form->WebBrowserAnchorClicked(QUrl(QStringLiteral("vosta://delete/1/")));
  EXPECT_EQ(form->Board().Log().Lines()[1], QStringLiteral("1\t"));
  EXPECT_FALSE(form->WebBrowser->toPlainText().contains(QStringLiteral("こんばんは！")));
  form->WebBrowserAnchorClicked(QUrl(QStringLiteral("vosta://delete/x/")));  // not a number: nothing
  // The link with a non-number leaves 3 lines: the header and two posts.
  EXPECT_EQ(form->Board().Log().Count(), 3);

  // The DJ's own post, through the native form.
  form->EditMasterName->setText(QStringLiteral("DJ太郎"));
  // The newline in the DJ's message is stored as <br>. The post gets the ID MASTER, the name is
  // kept in the settings and the memo is cleared.
  form->MemoMasterMessage->setPlainText(QStringLiteral("リクエストありがとう\n次の曲です"));
  form->BitMasterWrite->click();
  const QStringList master = TBBSLog::Fields(form->Board().Log().Lines().last());
  EXPECT_EQ(master.value(1), QStringLiteral("DJ太郎"));
  EXPECT_EQ(master.value(3), QStringLiteral("リクエストありがとう<br>次の曲です"));
  EXPECT_EQ(master.value(5), QStringLiteral("MASTER"));
  EXPECT_EQ(form->Board().Settings().MasterName, QStringLiteral("DJ太郎"));
  EXPECT_TRUE(form->MemoMasterMessage->toPlainText().isEmpty());

  const QString shots = qEnvironmentVariable("TAVIREL_SCREENSHOT_DIR");
  // A screenshot is saved only when the environment variable names a folder.
  if (!shots.isEmpty()) {
    form->EditURL->setText(QStringLiteral("http://203.0.113.7:4998/"));
    form->show();
    QApplication::processEvents();
    EXPECT_TRUE(form->grab().save(shots + "/bbs_dj_view.png"));
  }

  // An empty message fails the check: the DJ is asked, and "no" stores nothing.
  dialogs.Asked.clear();
  form->BitMasterWrite->click();
  // An empty message fails the check; answering no stores nothing, so the count stays at 4.
  EXPECT_EQ(dialogs.Asked, QStringList{dir.Text("MSG_INVALID_BBS_OWNER_WRITE")});
  EXPECT_EQ(form->Board().Log().Count(), 4);
  // Over-long form data is asked about; the data ends at its first zero byte.
  dialogs.Asked.clear();
  // "MESSAGE=" plus kMaxFormBody bytes is 8 bytes over the limit, so the DJ is asked and nothing
  // is stored.
  form->VostaWrite("MESSAGE=" + QByteArray(TBBSBoard::kMaxFormBody, 'x'));
  EXPECT_EQ(dialogs.Asked, QStringList{dir.Text("MSG_INVALID_BBS_OWNER_WRITE_OVER")});
  EXPECT_EQ(form->Board().Log().Count(), 4);
  // The explicit length 28 keeps the NUL inside the array; only "short" before it is stored.
  form->VostaWrite(QByteArray("MESSAGE=short\0MESSAGE=hidden", 28));
  EXPECT_EQ(TBBSLog::Fields(form->Board().Log().Lines().last()).value(3), QStringLiteral("short"));

  // Closing destroys the window, stops the server and keeps the options.
  const int port = form->ServerPort();
  // The port is read before closing, because the window is gone afterwards.
  form->BitClose->click();
  // The window is deleted through the deferred-delete queue, so that queue is flushed before
  // checking the QPointer.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
  httplib::Client c("127.0.0.1", port);
  // The server is stopped, so the request gets no answer.
  EXPECT_FALSE(c.Get("/test.cgi"));
  TBBSBoard again(dir.Path(), dir.Messages());
  again.LoadSettingsFile();
  EXPECT_EQ(again.Settings().Title, QStringLiteral("今夜の放送"));
  // A new board reads back the title saved on close; the mail was never set, so it stays empty.
  EXPECT_EQ(again.Settings().MasterMail, QString());
}

TEST(BBSWindow, FirstShowingMapsThePortOnTheRouterAndClosingRemovesIt) {
  testenv::WidgetApp();
  BBSProgramDir dir;
  Dialogs dialogs;
  // The gateway offers a WANPPPConnection:1 service, and the echo answers 203.0.113.7.
  UPnPFakeGateway gateway({"WANPPPConnection:1"});
  EchoServer echo("203.0.113.7");
  TFormBBSOptions o = Options(dir, dialogs);
  o.FindAddressOnShow = true;
  o.Services.AddressEcho = echo.Url();
  o.UPnP = [url = gateway.RootUrl()] { return std::make_unique<TUPnPClass>(url); };
  auto* form = new TFormBBS(o);
  form->show();
  // The window stays disabled while the address and port mapping are worked out, for up to 15 s.
  EXPECT_FALSE(form->isEnabled());
  ASSERT_TRUE(testenv::PumpUntil([&] { return form->isEnabled(); }, 15000));
  const QString port = QString::number(form->ServerPort());
  // The URL joins the echoed address with the server's port.
  EXPECT_EQ(form->EditURL->text(), QStringLiteral("http://203.0.113.7:%1/").arg(port));
  auto mappings = gateway.Mappings();
  ASSERT_EQ(mappings.size(), 1u);
  // The mapping is keyed "port/TCP" and points at the first local address.
  EXPECT_EQ(mappings.begin()->first, port.toStdString() + "/TCP");
  EXPECT_EQ(mappings.begin()->second.description, "Tavirel");
  EXPECT_EQ(QString::fromStdString(mappings.begin()->second.client), TBBSAddressFinder::FirstLocalAddress());
  // Deleting the window removes the mapping again, and no dialog was shown.
  delete form;
  EXPECT_TRUE(gateway.Mappings().empty());
  EXPECT_TRUE(dialogs.Shown.isEmpty());
}

TEST(BBSWindow, RouterWithoutTheServiceClosesTheBoardWithItsMessage) {
  testenv::WidgetApp();
  BBSProgramDir dir;
  Dialogs dialogs;
  // A gateway with no service cannot map the port.
  UPnPFakeGateway gateway({});
  EchoServer echo("203.0.113.7");
  TFormBBSOptions o = Options(dir, dialogs);
  o.FindAddressOnShow = true;
  o.Services.AddressEcho = echo.Url();
  o.UPnP = [url = gateway.RootUrl()] { return std::make_unique<TUPnPClass>(url); };
  QPointer<TFormBBS> form(new TFormBBS(o));
  QString urlShown;
  // AddressReady is caught to read the URL the window shows before it closes itself.
  QObject::connect(form, &TFormBBS::AddressReady, [&] { urlShown = form->EditURL->text(); });
  form->show();
  ASSERT_TRUE(testenv::PumpUntil([&] { return !urlShown.isEmpty(); }, 15000));
  // The URL reads _ERROR_, MSG_INVALID_ROUTER_SERVICE is shown, and once deferred deletes run the
  // window is gone with no mapping left.
  EXPECT_EQ(urlShown, QStringLiteral("_ERROR_"));
  EXPECT_EQ(dialogs.Shown, QStringList{dir.Text("MSG_INVALID_ROUTER_SERVICE")});
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
  EXPECT_TRUE(gateway.Mappings().empty());
}

// The address check tells the board that cannot be reached from the service
// that did not answer (then nothing is known: a warning, not "port unused").
TEST(BBSWindow, AddressCheckSaysWhatTheServiceFoundOrThatItWasUnreachable) {
  testenv::WidgetApp();
  BBSProgramDir dir;
  Dialogs dialogs;
  // One service answers OK, one answers an error text, and the third case asks a port where the
  // request fails.
  EchoServer fetched("OK"), failed("Error: connect ECONNREFUSED");
  const int closedPort = testenv::FreeLoopbackPort();
  enum TShown { Ok, NotReachable, NoService };
  const struct {
    QString service;
    TShown shown;
  } cases[] = {
      {fetched.Url(), Ok},
      {failed.Url(), NotReachable},
      {QStringLiteral("http://127.0.0.1:%1/check?url=%URL%").arg(closedPort), NoService},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.service.toStdString());
    dialogs.Shown.clear();
    TFormBBSOptions o = Options(dir, dialogs);
    o.Services.Reachability = c.service;
    auto form = std::make_unique<TFormBBS>(o);
    // Address lookup is off in these options, so the board's URL is typed in directly.
    form->EditURL->setText(QStringLiteral("http://203.0.113.7:%1/").arg(form->ServerPort()));
    form->BitAddressCheck->click();
    // The check button is disabled while the check runs; events are pumped until it is enabled
    // again.
    ASSERT_TRUE(testenv::PumpUntil([&] { return form->BitAddressCheck->isEnabled(); }, 15000));
    // OK gives MSG_BBS_OPEN_OK, an error answer names the server's port, and a service that does
    // not answer is named by its host, 127.0.0.1.
    const QString expected = c.shown == Ok             ? dir.Text("MSG_BBS_OPEN_OK")
                             : c.shown == NotReachable ? TFormBBS::NotReachableText(form->ServerPort())
                                                       : TFormBBS::ServiceUnreachableText("127.0.0.1");
    EXPECT_EQ(dialogs.Shown, QStringList{expected});
  }
  // The no-answer text points the user at the ETC/ReachabilityUrl setting.
  EXPECT_TRUE(TFormBBS::ServiceUnreachableText("x").contains(QStringLiteral("ETC/ReachabilityUrl")));
}

TEST(BBSWindow, ReachabilityRequestPutsTheBoardsTestAddressIntoTheService) {
  const struct {
    const char* service;
    const char* board;
    const char* request;
  } cases[] = {
      {"https://svc.example/raw?url=%URL%", "http://203.0.113.7:4998/",
       "https://svc.example/raw?url=http%3A%2F%2F203.0.113.7%3A4998%2Ftest.cgi"},
      {"http://svc.example/walk.php", "http://203.0.113.7:4998",
       "http://svc.example/walk.php?url=http%3A%2F%2F203.0.113.7%3A4998%2Ftest.cgi"},
      {"http://svc.example/walk.php?k=1", "http://[2001:db8::1]:4998/",
       "http://svc.example/walk.php?k=1&url=http%3A%2F%2F%5B2001%3Adb8%3A%3A1%5D%3A4998%2Ftest.cgi"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TBBSAddressFinder::ReachabilityRequest(c.service, c.board), QString::fromLatin1(c.request));
  // Stored settings left empty keep the shipped services.
  const TBBSServiceUrls urls = TBBSServiceUrls::From(QString(), QStringLiteral(" http://mine/echo "));
  EXPECT_EQ(urls.AddressEcho, QString::fromLatin1(hosts::kAddressEchoUrl));
  EXPECT_EQ(urls.Reachability, QStringLiteral("http://mine/echo"));
}

// An echo service that does not answer leaves the local address, and the
// window says why.
TEST(BBSWindow, UnreachableEchoServiceIsNamedUnderTheAddress) {
  testenv::WidgetApp();
  BBSProgramDir dir;
  Dialogs dialogs;
  TFormBBSOptions o = Options(dir, dialogs);
  o.FindAddressOnShow = true;
  // Nothing answers this echo address, so the window falls back to the first local address.
  o.Services.AddressEcho = QStringLiteral("http://127.0.0.1:%1/ip").arg(testenv::FreeLoopbackPort());
  auto form = std::make_unique<TFormBBS>(o);
  form->show();
  ASSERT_TRUE(testenv::PumpUntil([&] { return form->isEnabled(); }, 15000));
  EXPECT_EQ(
      form->EditURL->text(),
      QStringLiteral("http://%1:%2/").arg(TBBSAddressFinder::FirstLocalAddress()).arg(form->ServerPort()));
  // A note under the address names the echo host that failed, and no dialog is shown.
  EXPECT_TRUE(form->LabelAddressNote->isVisible());
  EXPECT_TRUE(form->LabelAddressNote->text().contains(QStringLiteral("127.0.0.1")));
  EXPECT_TRUE(dialogs.Shown.isEmpty());
}
