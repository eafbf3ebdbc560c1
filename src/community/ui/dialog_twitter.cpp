/*
 * Builds the Twitter link dialog as a three-page stack (settings inside a scroll area, PIN entry,
 * waiting label) above a status line and the close and delete buttons. SetState copies the link
 * state, options and Fediverse settings into the controls, and Options and Fediverse read them
 * back. Login runs in two steps over one TwitterCli: ButtonLoginClick requests a token and
 * OnRequestTokenDone opens the PIN page, then ButtonPinLoginClick sends the PIN and
 * OnAccessTokenDone stores the account. UpdateButtons derives the enabled state and reason labels
 * of the login, test and PIN buttons from FConfig, FState, the Fediverse fields and whether
 * FTestSender or FCli is busy.
 */
#include "community/ui/dialog_twitter.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "community/twitter_cli.h"
#include "community/twitter_fingerprint.h"

namespace {

// Used both as a tooltip and in the reason label when FConfig reports no application credentials.
const char* const kNoApplication = "この版にはTwitterアプリケーションの認証情報が設定されていません"
                                   "（環境変数 TAVIREL_TWITTER_KEY / TAVIREL_TWITTER_SECRET）。";

// One placeholder button: the caption it shows, and the text it inserts into the template at the
// cursor.
struct TButtonDef {
  const char* Caption;
  const char* Placeholder;
};
// The general placeholders are laid out three per row; the Ladio ones go in a group of their own.
constexpr TButtonDef kGeneralButtons[] = {{"タイトル", "%TITLE%"}, {"説明", "%DESC%"},     {"関連URL", "%RURL%"},
                                          {"ジャンル", "%GENRE%"}, {"再生URL", "%PURL%"}, {"メッセージ", "%MESSAGE%"}};
constexpr TButtonDef kLadioButtons[] = {{"詳細URL", "%DURL%"}, {"DJ名", "%DJ%"}};

}  // namespace

// messageText, previewVars and djView may be empty functions: MessageText then returns an empty
// string, and the preview is built from empty values.
TDialogTwitter::TDialogTwitter(const TTwitterConfig& config, std::function<QString(const QString&)> messageText,
                               std::function<TTweetVars()> previewVars, std::function<QString()> djView,
                               QWidget* parent)
    : QDialog(parent),
      FConfig(config),
      FMessageText(std::move(messageText)),
      FPreviewVars(std::move(previewVars)),
      FDJView(std::move(djView)) {
  setWindowTitle(QStringLiteral("Twitter連携"));
  setModal(true);
  // The pages are added in TView order (0 main, 1 PIN, 2 waiting), because SetView passes the enum
  // value straight through as the stack index.
  FViews = new QStackedWidget(this);
  // The main view scrolls when the screen is short (768 px less a panel),
  // so 閉じる below it always shows.
  auto* mainScroll = new QScrollArea(this);
  mainScroll->setWidgetResizable(true);
  mainScroll->setFrameShape(QFrame::NoFrame);
  mainScroll->setWidget(BuildMainView());
  FViews->addWidget(mainScroll);
  FViews->addWidget(BuildPinView());
  auto* waiting = new QLabel(QStringLiteral("アクセストークンを取得しています…"), this);
  waiting->setAlignment(Qt::AlignCenter);
  FViews->addWidget(waiting);

  LabelStatus = new QLabel(this);
  LabelStatus->setWordWrap(true);
  // The status line only shows errors, hence the red text.
  LabelStatus->setStyleSheet(QStringLiteral("color: #b00000;"));
  ButtonClose = new QPushButton(QStringLiteral("閉じる"), this);
  ButtonDeleteSession = new QPushButton(QStringLiteral("連携セッションを削除"), this);
  ButtonClose->setDefault(true);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(LabelStatus, 1);
  bottom->addWidget(ButtonDeleteSession);
  bottom->addWidget(ButtonClose);
  auto* top = new QVBoxLayout(this);
  top->addWidget(FViews, 1);
  top->addLayout(bottom);

  // These are the defaults. Every use goes through the members, so a caller can replace them after
  // construction.
  OpenUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  ShowInfo = [this](const QString& caption, const QString& text) { QMessageBox::information(this, caption, text); };

  // These connects need the widgets created above by BuildMainView and BuildPinView; placed before
  // those calls, they would connect pointers that are not yet set.
  connect(EditTemplate, &QLineEdit::textChanged, this, &TDialogTwitter::EditTemplateChange);
  connect(ButtonLogin, &QPushButton::clicked, this, &TDialogTwitter::ButtonLoginClick);
  connect(ButtonTestTweet, &QPushButton::clicked, this, &TDialogTwitter::ButtonTestTweetClick);
  connect(ButtonTestFediverse, &QPushButton::clicked, this, &TDialogTwitter::ButtonTestFediverseClick);
  connect(ButtonPinLogin, &QPushButton::clicked, this, &TDialogTwitter::ButtonPinLoginClick);
  connect(ButtonBack, &QPushButton::clicked, this, &TDialogTwitter::ButtonBackClick);
  connect(ButtonClose, &QPushButton::clicked, this, &TDialogTwitter::ButtonCloseClick);
  connect(ButtonDeleteSession, &QPushButton::clicked, this, &TDialogTwitter::ButtonDeleteSessionClick);
  connect(CheckFediverse, &QCheckBox::toggled, this, &TDialogTwitter::UpdateButtons);
  connect(EditFediServer, &QLineEdit::textChanged, this, &TDialogTwitter::UpdateButtons);
  connect(EditFediToken, &QLineEdit::textChanged, this, &TDialogTwitter::UpdateButtons);
  // One handler serves both test buttons and reports each target the result marks as sent. The
  // Fediverse report shows its error text in place of the status code when there is one, and
  // UpdateButtons then re-evaluates the buttons now that the send has finished.
  connect(&FTestSender, &TAnnounceSender::Finished, this, [this](const TAnnounceResult& r, const QString&) {
    if (r.TwitterSent)
      ShowInfo(QStringLiteral("Information"), QStringLiteral("%1 (StatusCode = %2)")
                                                  .arg(MessageText("MSG_TWEETTESTBODY"))
                                                  .arg(r.TwitterStatus));
    if (r.FediverseSent)
      ShowInfo(QStringLiteral("Information"),
               r.FediverseError.isEmpty()
                   ? QStringLiteral("Fediverseにテスト投稿しました (StatusCode = %1)").arg(r.FediverseStatus)
                   : r.FediverseError);
    UpdateButtons();
  });
  // Starting from an empty state and default options fills the controls, the preview and the
  // session grid, and shows the main page; the caller's own SetState later replaces all of them.
  SetState({}, TTwOptions{}, {});
  resize(680, 680);
}

TDialogTwitter::~TDialogTwitter() = default;

QWidget* TDialogTwitter::BuildMainView() {
  auto* view = new QWidget(this);
  LabelBanner = new QLabel(
      QStringLiteral("Twitter連携(β)は試験機能です。不具合のリスクをご理解いただいた上でご利用ください。"), view);
  LabelBanner->setWordWrap(true);
  LabelBanner->setStyleSheet(QStringLiteral("background: #fff4c0; border: 1px solid #d0b000; padding: 4px;"));

  CheckAutoTweet = new QCheckBox(QStringLiteral("放送開始時に自動でツイートする"), view);
  CheckConfirm = new QCheckBox(QStringLiteral("投稿前に確認する"), view);
  SpinDelay = new QSpinBox(view);
  // The delay is a whole number of seconds from 0 to 60.
  SpinDelay->setRange(0, 60);
  auto* delayRow = new QHBoxLayout;
  delayRow->addWidget(SpinDelay);
  delayRow->addWidget(new QLabel(QStringLiteral("秒後"), view));
  delayRow->addStretch();
  auto* ladio = new QGroupBox(QStringLiteral("ねとらじオプション"), view);
  RadioLadioListed = new QRadioButton(QStringLiteral("ねとらじの目録に載ってからツイートする"), ladio);
  RadioLadioAtOnce = new QRadioButton(QStringLiteral("ねとらじの目録掲載を待たずにツイートする"), ladio);
  auto* ladioBox = new QVBoxLayout(ladio);
  ladioBox->addWidget(RadioLadioListed);
  ladioBox->addWidget(RadioLadioAtOnce);
  auto* options = new QGridLayout;
  options->addWidget(CheckAutoTweet, 0, 0);
  options->addLayout(delayRow, 0, 1);
  options->addWidget(CheckConfirm, 1, 0);
  options->addWidget(ladio, 2, 0, 1, 2);

  LabelTemplate = new QLabel(QStringLiteral("テンプレート:"), view);
  LabelTemplate->setCursor(Qt::PointingHandCursor);
  LabelTemplate->setToolTip(QStringLiteral("クリックすると使用できる変数の一覧を表示します"));
  LabelTemplate->installEventFilter(this);
  EditTemplate = new QLineEdit(view);
  MemoPreview = new QPlainTextEdit(view);
  MemoPreview->setReadOnly(true);
  MemoPreview->setMaximumHeight(64);
  auto* buttons = new QHBoxLayout;
  // Each definition becomes a button at row i / 3 and column i % 3, so the fifth button (i = 4)
  // lands at row 1, column 1. A group's stretch factor is its button count, so the general group's
  // 6 and the Ladio group's 2 share the width 3 to 1.
  auto addGroup = [&](const QString& caption, auto& defs) {
    auto* g = new QGroupBox(caption, view);
    auto* row = new QGridLayout(g);
    int i = 0;
    for (const TButtonDef& d : defs) {
      auto* b = new QPushButton(QString::fromUtf8(d.Caption), g);
      const QString p = QLatin1String(d.Placeholder);
      b->setToolTip(p);
      // The placeholder is captured by value, because the loop variable's string does not outlive
      // the loop.
      connect(b, &QPushButton::clicked, this, [this, p] { PlaceholderClick(p); });
      row->addWidget(b, i / 3, i % 3);
      ++i;
    }
    buttons->addWidget(g, static_cast<int>(std::size(defs)));
  };
  addGroup(QStringLiteral("一般"), kGeneralButtons);
  addGroup(QStringLiteral("ねとらじ専用"), kLadioButtons);
  auto* templ = new QFormLayout;
  templ->addRow(LabelTemplate, EditTemplate);
  templ->addRow(QStringLiteral("ツイートのイメージ"), MemoPreview);

  auto* session = new QGroupBox(QStringLiteral("セッション情報"), view);
  // Four rows by two columns: labels in column 0, and values in column 1, which RefreshSession
  // fills.
  GridSession = new QTableWidget(4, 2, session);
  GridSession->horizontalHeader()->hide();
  GridSession->verticalHeader()->hide();
  GridSession->horizontalHeader()->setStretchLastSection(true);
  GridSession->setColumnWidth(0, 130);
  GridSession->setEditTriggers(QAbstractItemView::NoEditTriggers);
  GridSession->setSelectionMode(QAbstractItemView::NoSelection);
  const char* rows[] = {"ログイン日時", "スクリーンネーム", "ユーザーID", "トークンの指紋"};
  for (int r = 0; r < 4; ++r) {
    GridSession->setItem(r, 0, new QTableWidgetItem(QString::fromUtf8(rows[r])));
    GridSession->setItem(r, 1, new QTableWidgetItem);
  }
  // A fixed height of exactly four rows plus the frame on both sides, so the grid shows neither a
  // scroll bar nor blank space.
  GridSession->setFixedHeight(GridSession->rowHeight(0) * 4 + 2 * GridSession->frameWidth() + 2);
  ButtonLogin = new QPushButton(QStringLiteral("Twitterにログイン"), session);
  ButtonTestTweet = new QPushButton(QStringLiteral("ツイートのテスト"), session);
  auto* note = new QLabel(QStringLiteral("* 連携を解除するには、Twitterのアプリ連携から取り消してください。"), session);
  note->setWordWrap(true);
  auto* sessionBox = new QGridLayout(session);
  // The grid spans rows 0 to 2 beside the two buttons, and the reason label and note take the full
  // width below it.
  sessionBox->addWidget(GridSession, 0, 0, 3, 1);
  sessionBox->addWidget(ButtonLogin, 0, 1);
  sessionBox->addWidget(ButtonTestTweet, 1, 1);
  // Why the buttons above are disabled, where it can be read (not only in a tooltip).
  LabelSessionWhy = new QLabel(session);
  LabelSessionWhy->setWordWrap(true);
  LabelSessionWhy->setStyleSheet(QStringLiteral("color: #805000;"));
  sessionBox->addWidget(LabelSessionWhy, 3, 0, 1, 2);
  sessionBox->addWidget(note, 4, 0, 1, 2);

  auto* fedi = new QGroupBox(QStringLiteral("Fediverse (Mastodon互換サーバー)"), view);
  CheckFediverse = new QCheckBox(QStringLiteral("ツイートと同時にFediverseにも投稿する"), fedi);
  EditFediServer = new QLineEdit(fedi);
  EditFediServer->setPlaceholderText(QStringLiteral("例: mstdn.example"));
  EditFediToken = new QLineEdit(fedi);
  // Password echo keeps the access token hidden on screen.
  EditFediToken->setEchoMode(QLineEdit::Password);
  EditFediToken->setPlaceholderText(QStringLiteral("サーバーの「開発」画面で作ったアクセストークン"));
  ButtonTestFediverse = new QPushButton(QStringLiteral("投稿のテスト"), fedi);
  auto* fediBox = new QGridLayout(fedi);
  fediBox->addWidget(CheckFediverse, 0, 0, 1, 3);
  fediBox->addWidget(new QLabel(QStringLiteral("サーバー:"), fedi), 1, 0);
  fediBox->addWidget(EditFediServer, 1, 1);
  fediBox->addWidget(new QLabel(QStringLiteral("アクセストークン:"), fedi), 2, 0);
  fediBox->addWidget(EditFediToken, 2, 1);
  fediBox->addWidget(ButtonTestFediverse, 2, 2);
  LabelFediverseWhy = new QLabel(fedi);
  LabelFediverseWhy->setWordWrap(true);
  LabelFediverseWhy->setStyleSheet(QStringLiteral("color: #805000;"));
  fediBox->addWidget(LabelFediverseWhy, 3, 0, 1, 3);

  auto* v = new QVBoxLayout(view);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(LabelBanner);
  v->addLayout(options);
  v->addLayout(templ);
  v->addLayout(buttons);
  v->addWidget(session);
  v->addWidget(fedi);
  v->addStretch();
  return view;
}

QWidget* TDialogTwitter::BuildPinView() {
  auto* view = new QWidget(this);
  ButtonBack = new QPushButton(QStringLiteral("← 戻る"), view);
  auto* text = new QLabel(QStringLiteral("ブラウザーでTwitterの認証ページを開きました。アプリ連携を許可すると"
                                         "PINコードが表示されます。そのPINコードを下に入力してください。"),
                          view);
  text->setWordWrap(true);
  LabelPinUrl = new QLabel(view);
  LabelPinUrl->setWordWrap(true);
  LabelPinUrl->setTextInteractionFlags(Qt::TextBrowserInteraction);
  // Links are passed to OpenUrl rather than opened by Qt, so a replaced OpenUrl also catches
  // clicks on the fallback link.
  LabelPinUrl->setOpenExternalLinks(false);
  connect(LabelPinUrl, &QLabel::linkActivated, this, [this](const QString& link) {
    if (OpenUrl) OpenUrl(QUrl(link));
  });
  EditPin = new QLineEdit(QStringLiteral("0"), view);
  // The pattern accepts from zero up to 16 digits, so an empty field is allowed. The field starts
  // at "0" and is selected on the PIN page, so typing replaces it.
  EditPin->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,16}")), EditPin));
  ButtonPinLogin = new QPushButton(QStringLiteral("ログイン"), view);
  auto* pinRow = new QHBoxLayout;
  pinRow->addWidget(EditPin, 1);
  pinRow->addWidget(ButtonPinLogin);
  auto* v = new QVBoxLayout(view);
  v->addWidget(ButtonBack, 0, Qt::AlignLeft);
  v->addWidget(text);
  v->addWidget(LabelPinUrl);
  v->addSpacing(12);
  v->addWidget(new QLabel(QStringLiteral("» PINコードを入力してください"), view));
  v->addLayout(pinRow);
  v->addStretch();
  return view;
}

// Turns a MSG_ key into its text through the caller's lookup; the result is empty when no lookup
// was given.
QString TDialogTwitter::MessageText(const char* key) const {
  return FMessageText ? FMessageText(QString::fromLatin1(key)) : QString();
}

void TDialogTwitter::SetState(const TTwitterLinkState& state, const TTwOptions& options,
                              const TFediverseSettings& fediverse) {
  FState = state;
  FOptions = options;
  FFediverse = fediverse;
  CheckAutoTweet->setChecked(options.AutoTweetOnStart);
  CheckConfirm->setChecked(options.ConfirmBeforePost);
  (options.LadioTweetType == 1 ? RadioLadioAtOnce : RadioLadioListed)->setChecked(true);
  SpinDelay->setValue(options.TweetDelay);
  EditTemplate->setText(options.Tweet_Template);
  CheckFediverse->setChecked(fediverse.Enabled);
  EditFediServer->setText(fediverse.Server);
  EditFediToken->setText(fediverse.AccessToken);
  // The preview also depends on previewVars and djView, which may have changed since it was last
  // built, so it is rebuilt here whatever the template text is.
  EditTemplateChange();
  RefreshSession();
  // SetView also runs UpdateButtons, so each SetState ends with the buttons matching the new
  // state.
  SetView(vMain);
}

TTwOptions TDialogTwitter::Options() const {
  TTwOptions o;
  o.AutoTweetOnStart = CheckAutoTweet->isChecked();
  o.ConfirmBeforePost = CheckConfirm->isChecked();
  o.LadioTweetType = RadioLadioAtOnce->isChecked() ? 1 : 0;
  o.TweetDelay = SpinDelay->value();
  o.Tweet_Template = EditTemplate->text();
  return o;
}

TFediverseSettings TDialogTwitter::Fediverse() const {
  // Both values are trimmed, so spaces around pasted text are not stored.
  return TFediverseSettings{CheckFediverse->isChecked(), EditFediServer->text().trimmed(),
                            EditFediToken->text().trimmed()};
}

int TDialogTwitter::View() const { return FViews->currentIndex(); }

void TDialogTwitter::SetView(TView view) {
  // A TView value is used directly as the page index.
  FViews->setCurrentIndex(view);
  UpdateButtons();
}

void TDialogTwitter::EditTemplateChange() {
  // The General page's current values and DJ display go through PreviewVars, and BuildTweetBody
  // then fills the template with them; callbacks that are missing contribute empty values.
  const TTweetVars vars = twitter_template::PreviewVars(FPreviewVars ? FPreviewVars() : TTweetVars{},
                                                        FDJView ? FDJView() : QString());
  MemoPreview->setPlainText(twitter_template::BuildTweetBody(EditTemplate->text(), vars));
}

void TDialogTwitter::LabelTemplateClick() {
  ShowInfo(QStringLiteral("変数一覧"), twitter_template::VariableListText());
}

void TDialogTwitter::PlaceholderClick(const QString& placeholder) {
  // insert() puts the placeholder at the cursor, replacing any selected text. Focus returns to the
  // edit box so that typing continues after the placeholder.
  EditTemplate->insert(placeholder);
  EditTemplate->setFocus();
}

void TDialogTwitter::RefreshSession() {
  const bool linked = FState.Linked();
  // The login time is shown only while linked, and "未ログイン" otherwise. The other rows copy FState
  // as it stands, so they are empty after a session is deleted.
  GridSession->item(0, 1)->setText(linked ? FState.LoginDateTime.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"))
                                          : QStringLiteral("未ログイン"));
  GridSession->item(1, 1)->setText(FState.ScreenName);
  GridSession->item(2, 1)->setText(FState.UserID);
  GridSession->item(3, 1)->setText(FState.TokenHash);
  UpdateButtons();
}

void TDialogTwitter::UpdateButtons() {
  // Idle means that neither a test post nor a login request is in flight. Until then the login,
  // test and PIN buttons stay disabled, so a second request cannot start over the first.
  const bool idle = !FTestSender.Busy() && !(FCli && FCli->Busy());
  const bool app = FConfig.HasApplication();
  ButtonLogin->setEnabled(app && idle);
  ButtonLogin->setToolTip(app ? QString() : QString::fromUtf8(kNoApplication));
  ButtonTestTweet->setEnabled(app && idle && FState.Linked());
  // The reason is chosen in order: missing application first, then no linked account, else none.
  // When the application is missing, the label first names both buttons that cannot be used.
  const QString tweetWhy = !app ? QString::fromUtf8(kNoApplication)
                           : FState.Linked()
                               ? QString()
                               : QStringLiteral("ツイートのテストは、先にTwitterにログインすると使えます。");
  ButtonTestTweet->setToolTip(tweetWhy);
  LabelSessionWhy->setText(
      !app ? QStringLiteral("「Twitterにログイン」と「ツイートのテスト」は使えません: ") + tweetWhy
           : tweetWhy);
  // An empty reason hides the label, so it takes no space.
  LabelSessionWhy->setVisible(!LabelSessionWhy->text().isEmpty());
  // The Fediverse test needs both the server and the token to be non-blank after trimming;
  // CheckFediverse does not need to be ticked.
  const bool fediReady = !EditFediServer->text().trimmed().isEmpty() && !EditFediToken->text().trimmed().isEmpty();
  ButtonTestFediverse->setEnabled(idle && fediReady);
  const QString fediWhy =
      fediReady ? QString()
                : QStringLiteral("投稿のテストは、サーバーとアクセストークンを入力すると使えます。");
  ButtonTestFediverse->setToolTip(fediWhy);
  LabelFediverseWhy->setText(fediWhy);
  LabelFediverseWhy->setVisible(!fediWhy.isEmpty());
  ButtonPinLogin->setEnabled(idle);
}

// Each login starts a fresh TwitterCli. Assigning it to the unique_ptr destroys any client left
// from an earlier attempt.
void TDialogTwitter::ButtonLoginClick() {
  LabelStatus->clear();
  FCli = std::make_unique<TwitterCli>(FConfig);
  // ReqDone is connected for the request-token step only. OnRequestTokenDone disconnects it before
  // ButtonPinLoginClick connects the access-token handler, so each ReqDone reaches exactly one
  // handler.
  connect(FCli.get(), &TwitterCli::ReqDone, this, &TDialogTwitter::OnRequestTokenDone);
  FCli->Login();
  UpdateButtons();
}

void TDialogTwitter::OnRequestTokenDone() {
  disconnect(FCli.get(), &TwitterCli::ReqDone, this, nullptr);
  // On failure the client stays in FCli and the main page returns, so pressing login again
  // replaces the client.
  if (FCli->LastHttpStatus != 200 || FCli->OAuthToken.isEmpty()) {
    // Without a request token the authorisation page would only show an error.
    LabelStatus->setText(QStringLiteral("Twitterからリクエストトークンを取得できませんでした (Code=%1)")
                             .arg(FCli->LastHttpStatus));
    SetView(vMain);
    return;
  }
  const QString url = FCli->RequestPinURL();
  // The URL is HTML-escaped because the label renders rich text, and the same escaped text serves
  // as both the href and the visible link.
  LabelPinUrl->setText(QStringLiteral("開かない場合はこちら: <a href=\"%1\">%1</a>").arg(url.toHtmlEscaped()));
  EditPin->setText(QStringLiteral("0"));
  SetView(vPin);
  EditPin->setFocus();
  EditPin->selectAll();
  // The browser opens only after the PIN page is showing, so the fallback link is already on
  // screen if opening fails.
  if (OpenUrl && !OpenUrl(QUrl(url)))
    LabelStatus->setText(QStringLiteral("ブラウザーを開けませんでした。上のアドレスを開いてください。"));
}

void TDialogTwitter::ButtonPinLoginClick() {
  // Without a client there is no pending request token: back was pressed, or the previous login
  // has finished.
  if (!FCli) return;
  LabelStatus->clear();
  // The PIN is trimmed of surrounding whitespace before it is sent.
  FCli->AccessPIN = EditPin->text().trimmed();
  connect(FCli.get(), &TwitterCli::ReqDone, this, &TDialogTwitter::OnAccessTokenDone);
  FCli->ContinuePINLogin();
  // The waiting page stays up until ReqDone arrives, and switching to it also re-runs
  // UpdateButtons while the client is busy.
  SetView(vWaiting);
}

void TDialogTwitter::OnAccessTokenDone() {
  disconnect(FCli.get(), &TwitterCli::ReqDone, this, nullptr);
  // Success requires both HTTP 200 and a non-empty secret; anything else keeps the earlier FState
  // unchanged.
  if (FCli->LastHttpStatus == 200 && !FCli->AccessTokenSecret.isEmpty()) {
    FState.AccessToken = FCli->AccessToken;
    FState.AccessTokenSecret = FCli->AccessTokenSecret;
    // The grid shows this fingerprint of the token pair rather than the token itself.
    FState.TokenHash = MakeTokenFingerPrint(FState.AccessToken, FState.AccessTokenSecret);
    FState.ScreenName = FCli->AccessScreenName;
    FState.UserID = FCli->AccessUserID;
    FState.LoginDateTime = Now();
  } else {
    // A refused PIN keeps the account that was linked before.
    LabelStatus->setText(QStringLiteral("ログインできませんでした。PINコードを確かめて、もう一度ログインしてください (Code=%1)")
                             .arg(FCli->LastHttpStatus));
  }
  // deleteLater lets Qt delete the client after control returns to the event loop, since it may
  // still be emitting ReqDone. release() then stops the unique_ptr from deleting the same object a
  // second time.
  FCli->deleteLater();
  FCli.release();
  RefreshSession();
  SetView(vMain);
}

void TDialogTwitter::ButtonBackClick() {
  if (FCli) {
    // Aborting and destroying the client drops its connections, so a late reply reaches no
    // handler.
    FCli->Abort();
    FCli.reset();
  }
  SetView(vMain);
}

void TDialogTwitter::ButtonTestTweetClick() {
  TAnnounceTargets t;
  t.Twitter = FConfig;
  t.TwAccessToken = FState.AccessToken;
  t.TwAccessTokenSecret = FState.AccessTokenSecret;
  // The test text carries the current time from Now as a prefix, ahead of the looked-up test
  // message.
  const QString text =
      QStringLiteral("[") + Now().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) + QStringLiteral("] ") +
      MessageText("MSG_TWEETTEST");
  FTestSender.Send(t, text);
  UpdateButtons();
}

void TDialogTwitter::ButtonTestFediverseClick() {
  TAnnounceTargets t;
  t.FediverseOn = true;
  // Takes the fields exactly as typed, not through Fediverse(), and sets only the Fediverse
  // target.
  t.FediverseServer = EditFediServer->text();
  t.FediverseToken = EditFediToken->text();
  const QString text =
      QStringLiteral("[") + Now().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) + QStringLiteral("] ") +
      MessageText("MSG_TWEETTEST");
  FTestSender.Send(t, text);
  UpdateButtons();
}

void TDialogTwitter::ButtonCloseClick() {
  // Closed tells the caller to copy the state and options back, and accept ends the modal run.
  FOutcome = TOutcome::Closed;
  accept();
}

void TDialogTwitter::ButtonDeleteSessionClick() {
  FOutcome = TOutcome::DeleteSession;
  // Clears FState, so State() and the session grid show no link while the dialog closes with the
  // DeleteSession outcome.
  FState = TTwitterLinkState{};
  RefreshSession();
  reject();
}

bool TDialogTwitter::eventFilter(QObject* watched, QEvent* event) {
  // The label acts like a link: it is underlined while hovered, and a click shows the variable
  // list.
  if (watched == LabelTemplate) {
    if (event->type() == QEvent::Enter)
      LabelTemplate->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    else if (event->type() == QEvent::Leave)
      LabelTemplate->setStyleSheet(QString());
    else if (event->type() == QEvent::MouseButtonRelease)
      LabelTemplateClick();
  }
  return QDialog::eventFilter(watched, event);
}

void TDialogTwitter::closeEvent(QCloseEvent* event) {
  // Closing by the window frame also stores the current controls into FOptions and FFediverse
  // before the base handler runs.
  FOptions = Options();
  FFediverse = Fediverse();
  QDialog::closeEvent(event);
}
