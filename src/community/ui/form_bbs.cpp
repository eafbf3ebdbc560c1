/*
 * Implements the board window. The constructor loads the board's settings and design, builds and
 * fills the controls, then starts the HTTP server; if the server fails, it shows what went wrong.
 * Control-panel handlers copy widget values into the board's settings and call Rebuild, which
 * redraws the DJ view HTML. Listener posts arrive on a server thread and are queued to
 * WriteNotify, which gathers a burst into one rebuild and one sound. Network work runs through
 * RunWorker on std::threads and returns as queued calls. The destructor stops the server, joins
 * those threads, saves settings and removes the port mapping, in that order.
 */
#include "community/ui/form_bbs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <thread>

#include "community/bbs_board.h"
#include "community/bbs_server.h"
#include "net/upnp_class.h"

TFormBBS::TFormBBS(TFormBBSOptions options, QWidget* parent) : QWidget(parent), FOptions(std::move(options)) {
  setWindowTitle(QStringLiteral("インスタント掲示板"));
  setAttribute(Qt::WA_DeleteOnClose);
  // The board gets the message lookup, or, when none is set, a lookup that returns an empty string
  // for every key, so it can always call one.
  FBoard = std::make_unique<TBBSBoard>(
      FOptions.ProgramDir, FOptions.Messages ? FOptions.Messages : [](const QString&) { return QString(); },
      FOptions.DataDir);
  FBoard->SetWritable(FOptions.Writable);
  // Settings are loaded before the design is selected because the design name comes from those
  // settings.
  FBoard->LoadSettingsFile();
  FBoard->SelectDesign(FBoard->Settings().Design);
  // Connection thread: hand the stored line to the window's thread.
  FBoard->SetOnPost([this](const QString& line) {
    // The server calls this callback on a connection thread; the queued invokeMethod runs
    // WriteNotify later on the window's thread, where widgets may be touched.
    QMetaObject::invokeMethod(
        this, [this, line] { WriteNotify(line); }, Qt::QueuedConnection);
  });
  BuildControls();
  // LoadControls sets FLoading, so the widget signals it triggers do not write values back into
  // the board's settings.
  LoadControls();
  FServer = std::make_unique<TBBSServer>(*FBoard);
  // On success FOptions.Port is replaced by the port the server reports, and later code (the URL,
  // the reachability text, the mapping removal) uses that value.
  if (FServer->Start(FOptions.Port, FOptions.Host))
    FOptions.Port = FServer->Port();
  else if (FServer->LibraryError().isEmpty())
    ShowMessage(Text("MSG_BBS_OPEN_ERROR"), Text("MSG_ERROR"));
  else  // not the port: say what is missing
    ShowMessage(Text("MSG_BBS_OPEN_ERROR") + QStringLiteral("\n") + FServer->LibraryError(),
                Text("MSG_ERROR"));
  // First render of the DJ view; this also shows or hides the init hint.
  Rebuild();
}

TFormBBS::~TFormBBS() {
  // Order matters: stopping the server ends the post callbacks, and joining the workers waits for
  // pending network calls so none queues a call to a destroyed window. Only then are settings
  // saved and the mapping removed.
  FServer->Stop();
  for (std::thread& t : FWorkers) t.join();
  FBoard->SaveSettingsFile();
  // FMapping is set only by AddressFound; an exception from removing the mapping is swallowed so
  // destruction carries on.
  if (FMapping) {
    try {
      FMapping->DeletePortMapping(FOptions.Port, QStringLiteral("TCP"));
    } catch (const std::exception&) {
    }
  }
}

// Reports 0 while the server is not running, not the configured port.
int TFormBBS::ServerPort() const { return FServer->Running() ? FServer->Port() : 0; }

QString TFormBBS::Text(const char* key) const {
  // Without a message table every key yields an empty string.
  return FOptions.Messages ? FOptions.Messages(QString::fromLatin1(key)) : QString();
}

void TFormBBS::ShowMessage(const QString& text, const QString& caption) {
  // When Show is set it replaces both the information and warning boxes, so ShowMessage and
  // ShowWarning differ only with Qt's boxes.
  if (FOptions.Show)
    FOptions.Show(text, caption);
  else
    QMessageBox::information(this, caption, text);
}

void TFormBBS::ShowWarning(const QString& text, const QString& caption) {
  if (FOptions.Show)
    FOptions.Show(text, caption);
  else
    QMessageBox::warning(this, caption, text);
}

QString TFormBBS::NotReachableText(int port) {
  // %1 is the port, e.g. 4998 gives "TCP 4998 番ポート".
  return QStringLiteral(
             "外から掲示板に届きませんでした。ルーターのポート開放（UPnP）とファイアウォールで、"
             "TCP %1 番ポートへの接続が通るかを確認してください。")
      .arg(port);
}

QString TFormBBS::ServiceUnreachableText(const QString& serviceHost) {
  // %1 receives the host part of the reachability request URL from BitAddressCheckClick.
  return QStringLiteral(
             "アドレスチェックのサービス（%1）に接続できなかったため、掲示板が外から見えるかは"
             "確かめられませんでした。掲示板そのものは動いています。インターネットへの接続か、"
             "設定 ETC/ReachabilityUrl のサービスを確認してください。")
      .arg(serviceHost);
}

bool TFormBBS::AskYesNo(const QString& text) {
  // The Ask hook replaces the Qt question box; with Qt's box only Yes counts as agreement.
  if (FOptions.Ask) return FOptions.Ask(text);
  return QMessageBox::question(this, windowTitle(), text) == QMessageBox::Yes;
}

// ---- Building ----

void TFormBBS::BuildControls() {
  // The left column holds the hint, DJ view and post form and takes the stretch; the right holds
  // the 400 px control panel, aligned to the top.
  resize(1040, 660);
  auto* root = new QHBoxLayout(this);

  auto* left = new QVBoxLayout;
  WebBrowser = new QTextBrowser(this);
  // The browser does not follow links itself; anchorClicked goes to WebBrowserAnchorClicked, which
  // handles vosta links and hands web and mail links to the desktop.
  WebBrowser->setOpenLinks(false);
  WebBrowser->setMinimumWidth(560);
  // Until the log has its header line listeners' posts are refused: say so
  // where the DJ looks.
  LabelInitHint = new QLabel(
      QStringLiteral(
          "掲示板はまだ初期化されていません。リスナーの書き込みを受け付けるには、右の「初期化」を押すか"
          "「ログの呼び出し」でログを読み込んでください。"),
      this);
  LabelInitHint->setWordWrap(true);
  LabelInitHint->setStyleSheet(
      QStringLiteral("background: #fff4c0; border: 1px solid #d0b000; padding: 4px;"));
  left->addWidget(LabelInitHint);
  left->addWidget(WebBrowser, 1);
  auto* form = new QGridLayout;
  EditMasterName = new QLineEdit(this);
  EditMasterMail = new QLineEdit(this);
  MemoMasterMessage = new QPlainTextEdit(this);
  MemoMasterMessage->setFixedHeight(72);
  BitMasterWrite = new QPushButton(QStringLiteral("書き込む"), this);
  form->addWidget(new QLabel(QStringLiteral("名前"), this), 0, 0);
  form->addWidget(EditMasterName, 0, 1);
  form->addWidget(new QLabel(QStringLiteral("E-mail"), this), 0, 2);
  form->addWidget(EditMasterMail, 0, 3);
  // The message box spans all four grid columns under the name and mail row; the write button sits
  // under the last column.
  form->addWidget(MemoMasterMessage, 1, 0, 1, 4);
  form->addWidget(BitMasterWrite, 2, 3, Qt::AlignRight);
  left->addLayout(form);
  root->addLayout(left, 1);

  GroupControl = new QGroupBox(QStringLiteral("コントロールパネル"), this);
  GroupControl->setFixedWidth(400);
  auto* panel = new QFormLayout(GroupControl);
  EditURL = new QLineEdit(this);
  // Filled by the first-show address look-up; its text is also the URL the address check tests.
  EditURL->setReadOnly(true);
  BitAddressCheck = new QPushButton(QStringLiteral("アドレスチェック"), this);
  auto* urlRow = new QHBoxLayout;
  urlRow->addWidget(EditURL, 1);
  urlRow->addWidget(BitAddressCheck);
  panel->addRow(QStringLiteral("掲示板URL"), urlRow);
  LabelAddressNote = new QLabel(this);
  LabelAddressNote->setWordWrap(true);
  LabelAddressNote->setStyleSheet(QStringLiteral("color: #805000;"));
  // Shown only by AddressFound, when the echo service did not answer.
  LabelAddressNote->hide();
  panel->addRow(LabelAddressNote);

  EditTitle = new QLineEdit(this);
  // The title can be typed only while the edit toggle is checked; releasing the toggle commits it.
  EditTitle->setEnabled(false);
  SpeedEditTitle = new QToolButton(this);
  SpeedEditTitle->setText(QStringLiteral("編集"));
  SpeedEditTitle->setCheckable(true);
  auto* titleRow = new QHBoxLayout;
  titleRow->addWidget(EditTitle, 1);
  titleRow->addWidget(SpeedEditTitle);
  panel->addRow(QStringLiteral("掲示板タイトル"), titleRow);

  ComboDesign = new QComboBox(this);
  panel->addRow(QStringLiteral("デザイン"), ComboDesign);
  EditNoName = new QLineEdit(this);
  panel->addRow(QStringLiteral("名無しハンドル"), EditNoName);

  CheckRequireName = new QCheckBox(QStringLiteral("名前必須"), this);
  CheckRequireMail = new QCheckBox(QStringLiteral("E-MAIL必須"), this);
  CheckRequireMsg = new QCheckBox(QStringLiteral("本文必須"), this);
  CheckViewID = new QCheckBox(QStringLiteral("ID表示"), this);
  auto* checks = new QGridLayout;
  checks->addWidget(CheckRequireName, 0, 0);
  checks->addWidget(CheckRequireMail, 0, 1);
  checks->addWidget(CheckRequireMsg, 1, 0);
  checks->addWidget(CheckViewID, 1, 1);
  panel->addRow(checks);

  CheckNotifySound = new QCheckBox(QStringLiteral("新着音"), this);
  EditNotifySound = new QLineEdit(this);
  BitNotifySound = new QToolButton(this);
  BitNotifySound->setText(QStringLiteral("..."));
  auto* soundRow = new QHBoxLayout;
  soundRow->addWidget(EditNotifySound, 1);
  soundRow->addWidget(BitNotifySound);
  panel->addRow(CheckNotifySound, soundRow);

  BitSaveLog = new QPushButton(QStringLiteral("ログの保存"), this);
  SpeedAutoSave = new QToolButton(this);
  SpeedAutoSave->setText(QStringLiteral("ログの自動保存"));
  SpeedAutoSave->setCheckable(true);
  // Checked here, then LoadControls sets it from the saved AutoSave setting.
  SpeedAutoSave->setChecked(true);
  SpeedAutoSave->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  BitLoadLog = new QPushButton(QStringLiteral("ログの呼び出し"), this);
  BitInit = new QPushButton(QStringLiteral("初期化"), this);
  BitReload = new QPushButton(QStringLiteral("リロード"), this);
  BitClose = new QPushButton(QStringLiteral("BBSクローズ"), this);
  Button1 = new QPushButton(QStringLiteral("Button1"), this);
  Button1->setToolTip(QStringLiteral("ルーターが UPnP で知らせる外部アドレスを表示します"));
  auto* buttons = new QGridLayout;
  buttons->addWidget(BitSaveLog, 0, 0);
  buttons->addWidget(SpeedAutoSave, 0, 1);
  buttons->addWidget(BitLoadLog, 1, 0);
  buttons->addWidget(BitInit, 1, 1);
  buttons->addWidget(BitReload, 2, 0);
  buttons->addWidget(Button1, 2, 1);
  buttons->addWidget(BitClose, 3, 0, 1, 2);
  panel->addRow(buttons);
  root->addWidget(GroupControl, 0, Qt::AlignTop);

  connect(BitMasterWrite, &QPushButton::clicked, this, &TFormBBS::BitMasterWriteClick);
  connect(SpeedEditTitle, &QToolButton::clicked, this, &TFormBBS::SpeedEditTitleClick);
  // Design changes go to their own handler, since they switch the board's design instead of
  // rewriting settings fields.
  connect(ComboDesign, &QComboBox::currentIndexChanged, this, &TFormBBS::ComboDesignChange);
  // All these controls lead to OptionChange, which rewrites every settings field it handles from
  // the widgets at once.
  for (QCheckBox* c : {CheckRequireName, CheckRequireMail, CheckRequireMsg, CheckViewID, CheckNotifySound})
    connect(c, &QCheckBox::toggled, this, &TFormBBS::OptionChange);
  connect(EditNoName, &QLineEdit::textChanged, this, &TFormBBS::OptionChange);
  connect(EditNotifySound, &QLineEdit::textChanged, this, &TFormBBS::OptionChange);
  connect(SpeedAutoSave, &QToolButton::toggled, this, &TFormBBS::OptionChange);
  connect(BitInit, &QPushButton::clicked, this, &TFormBBS::BitInitClick);
  connect(BitReload, &QPushButton::clicked, this, &TFormBBS::BitReloadClick);
  connect(BitAddressCheck, &QPushButton::clicked, this, &TFormBBS::BitAddressCheckClick);
  connect(BitNotifySound, &QToolButton::clicked, this, &TFormBBS::BitNotifySoundClick);
  connect(BitSaveLog, &QPushButton::clicked, this, &TFormBBS::BitSaveLogClick);
  connect(BitLoadLog, &QPushButton::clicked, this, &TFormBBS::BitLoadLogClick);
  // With WA_DeleteOnClose, closing destroys the window and so runs the destructor's shutdown
  // steps.
  connect(BitClose, &QPushButton::clicked, this, &QWidget::close);
  connect(Button1, &QPushButton::clicked, this, &TFormBBS::Button1Click);
  connect(WebBrowser, &QTextBrowser::anchorClicked, this, &TFormBBS::WebBrowserAnchorClicked);
}

void TFormBBS::LoadControls() {
  // FLoading stops OptionChange and ComboDesignChange from acting while the widgets are filled, so
  // half-loaded values are not written back and the design is not reselected.
  FLoading = true;
  const TBBSSettings s = FBoard->Settings();
  EditTitle->setText(s.Title);
  ComboDesign->clear();
  // Each item shows the file name and keeps the full path as item data; the lookups below and
  // ComboDesignChange use the shown name.
  for (const QString& path : FBoard->Designs()) ComboDesign->addItem(QFileInfo(path).fileName(), path);
  // findText returns -1 when the saved design is not listed; std::max then picks the first entry.
  ComboDesign->setCurrentIndex(std::max(0, ComboDesign->findText(s.Design)));
  EditNoName->setText(s.NoNameHandle);
  CheckRequireName->setChecked(s.RequireName);
  CheckRequireMail->setChecked(s.RequireMail);
  CheckRequireMsg->setChecked(s.RequireMsg);
  CheckViewID->setChecked(s.ViewID);
  CheckNotifySound->setChecked(s.UseNotifySound);
  EditNotifySound->setText(s.NotifySound);
  SpeedAutoSave->setChecked(s.AutoSave);
  EditMasterName->setText(s.MasterName);
  EditMasterMail->setText(s.MasterMail);
  FLoading = false;
}

// ---- Control panel ----

void TFormBBS::OptionChange() {
  if (FLoading) return;
  // Starting from the board's current settings keeps fields without a widget here, such as the
  // title and master name, unchanged.
  TBBSSettings s = FBoard->Settings();
  s.NoNameHandle = EditNoName->text();
  s.RequireName = CheckRequireName->isChecked();
  s.RequireMail = CheckRequireMail->isChecked();
  s.RequireMsg = CheckRequireMsg->isChecked();
  // ViewID is compared before it is overwritten; in this method only that field triggers a
  // Rebuild.
  const bool viewChanged = s.ViewID != CheckViewID->isChecked();
  s.ViewID = CheckViewID->isChecked();
  s.UseNotifySound = CheckNotifySound->isChecked();
  s.NotifySound = EditNotifySound->text();
  s.AutoSave = SpeedAutoSave->isChecked();
  FBoard->SetSettings(s);
  if (viewChanged) Rebuild();
}

void TFormBBS::SpeedEditTitleClick() {
  const bool editing = SpeedEditTitle->isChecked();
  EditTitle->setEnabled(editing);
  SpeedEditTitle->setText(editing ? QStringLiteral("編集終了") : QStringLiteral("編集"));
  // Turning the toggle on only unlocks the field; turning it off commits the title, autosaves and
  // redraws.
  if (editing) return;
  FBoard->SetTitle(EditTitle->text());
  FBoard->AutoSave();
  Rebuild();
}

void TFormBBS::ComboDesignChange() {
  // Index -1 occurs while the combo is cleared in LoadControls, which already runs under FLoading.
  if (FLoading || ComboDesign->currentIndex() < 0) return;
  // The shown file name is passed, not the stored path, matching the constructor's selection by
  // the saved design name.
  FBoard->SelectDesign(ComboDesign->currentText());
  Rebuild();
}

void TFormBBS::BitInitClick() {
  // The title in the box is put on the board before Reset, even while the title toggle is still
  // on.
  FBoard->SetTitle(EditTitle->text());
  FBoard->Reset();
  Rebuild();
}

void TFormBBS::BitReloadClick() {
  // An empty log counts as an uninitialised board: the DJ is offered initialisation instead of a
  // plain redraw, and No leaves everything as it is.
  if (FBoard->Log().Count() == 0) {
    if (!AskYesNo(Text("MSG_BBS_NEED_INIT"))) return;
    BitInitClick();
    return;
  }
  Rebuild();
}

void TFormBBS::RunWorker(std::function<QString()> work, std::function<void(const QString&)> done) {
  // Threads are kept in FWorkers and joined only in the destructor.
  FWorkers.emplace_back([this, work = std::move(work), done = std::move(done)] {
    QString result;
    // Any exception from work leaves the result empty, so done still runs and can re-enable its
    // button.
    try {
      result = work();
    } catch (...) {
    }
    // done and the result are copied into the queued lambda, so they outlive the worker thread
    // that made them.
    QMetaObject::invokeMethod(
        this, [done, result] { done(result); }, Qt::QueuedConnection);
  });
}

void TFormBBS::BitAddressCheckClick() {
  // The check waits on an outside service: the window stays usable meanwhile.
  BitAddressCheck->setEnabled(false);
  // The finder is built with an empty UPnP factory and copied into the worker.
  const TBBSAddressFinder finder(FOptions.Services, {});
  const QString url = EditURL->text();
  // The service URL is computed here only to name its host in the warning.
  const QString service = TBBSAddressFinder::ReachabilityRequest(FOptions.Services.Reachability, url);
  // RunWorker carries a QString, so the enum crosses threads as its number in text, and the done
  // side converts it back.
  RunWorker([finder, url] { return QString::number(static_cast<int>(finder.CheckReachable(url))); },
            [this, service](const QString& reach) {
              BitAddressCheck->setEnabled(true);
              switch (static_cast<TBBSAddressFinder::TReach>(reach.toInt())) {
                case TBBSAddressFinder::TReach::Reachable:
                  ShowMessage(Text("MSG_BBS_OPEN_OK"), Text("MSG_NOTIFY"));
                  break;
                case TBBSAddressFinder::TReach::NotReachable:
                  ShowMessage(NotReachableText(FOptions.Port), Text("MSG_ERROR"));
                  break;
                case TBBSAddressFinder::TReach::ServiceUnreachable:
                  ShowWarning(ServiceUnreachableText(QUrl(service).host()),
                              QStringLiteral("アドレスチェック"));
                  break;
              }
            });
}

void TFormBBS::BitNotifySoundClick() {
  const QString file = QFileDialog::getOpenFileName(
      this, QStringLiteral("新着音"), FOptions.ProgramDir,
      QStringLiteral(
          "音の出るファイル (*.wav *.mp3 *.ogg *.m4a *.aac *.flac *.opus *.wma);;すべてのファイル (*)"));
  // Cancelling returns an empty name and keeps the old path; setting the text fires OptionChange,
  // which stores the new file.
  if (!file.isEmpty()) EditNotifySound->setText(file);
}

void TFormBBS::BitSaveLogClick() {
  // The log folder is created first so the dialog can open in it.
  QDir().mkpath(FBoard->LogFolder());
  const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("ログの保存"), FBoard->LogFolder(),
                                                    QStringLiteral("掲示板のログ (*.log)"));
  if (!file.isEmpty()) FBoard->SaveLog(file);
}

void TFormBBS::BitLoadLogClick() {
  const QString file = QFileDialog::getOpenFileName(
      this, QStringLiteral("ログの呼び出し"), FBoard->LogFolder(), QStringLiteral("掲示板のログ (*.log)"));
  // A cancelled dialog or a failed load leaves the view as it is; after a load the title box is
  // refreshed from the settings.
  if (file.isEmpty() || !FBoard->LoadLog(file)) return;
  EditTitle->setText(FBoard->Settings().Title);
  Rebuild();
}

void TFormBBS::Button1Click() {
  // Without a UPnP factory the button does nothing.
  if (!FOptions.UPnP) return;
  Button1->setEnabled(false);
  RunWorker(
      [factory = FOptions.UPnP] {
        // A fresh client is made on the worker; the address is asked for only when the gateway
        // device service is found, otherwise the message shown is empty.
        auto upnp = factory();
        return upnp && upnp->GetService(TUPnPClass::kGatewayDevice) ? upnp->GetExternalIPAddress()
                                                                    : QString();
      },
      [this](const QString& address) {
        Button1->setEnabled(true);
        ShowMessage(address, windowTitle());
      });
}

// ---- DJ view ----

void TFormBBS::Rebuild() {
  LabelInitHint->setVisible(!FBoard->Log().HasHeader());
  // Search paths point at the design folder so relative resources in the design's HTML resolve.
  WebBrowser->setSearchPaths({FBoard->DesignFolder()});
  // setHtml resets the scroll bar, so its value is saved and restored to keep the DJ's place.
  const int scroll = WebBrowser->verticalScrollBar()->value();
  WebBrowser->setHtml(FBoard->DJViewHtml());
  WebBrowser->verticalScrollBar()->setValue(scroll);
}

void TFormBBS::WriteNotify(const QString& line) {
  // Posts arriving together are shown (and sounded) once, after the last.
  if (FRebuildPending) return;
  // Any post that arrives before the queued call runs returns at the flag; e.g. three posts in one
  // burst give one rebuild and one sound. The line itself is unused: the view is rebuilt from the
  // board's log.
  FRebuildPending = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        FRebuildPending = false;
        Rebuild();
        // Unlike the other rebuilds, a new post scrolls the view to the bottom.
        WebBrowser->verticalScrollBar()->setValue(WebBrowser->verticalScrollBar()->maximum());
        const TBBSSettings s = FBoard->Settings();
        if (s.UseNotifySound && FOptions.PlaySound) {
          // A chosen file that has gone (or an old setting's name) falls back to the shipped sound.
          const QDir dir(FOptions.ProgramDir);
          // A relative NotifySound is resolved under ProgramDir; absoluteFilePath returns an
          // absolute path unchanged.
          QString file = s.NotifySound.isEmpty() ? QString() : dir.absoluteFilePath(s.NotifySound);
          if (!QFileInfo(file).isFile()) file = dir.absoluteFilePath(TBBSSettings().NotifySound);
          FOptions.PlaySound(file);
        }
      },
      Qt::QueuedConnection);
}

void TFormBBS::WebBrowserAnchorClicked(const QUrl& url) {
  // Only http, https and mailto go to the desktop; any other non-vosta scheme is ignored.
  if (url.scheme() != QStringLiteral("vosta")) {
    if (url.scheme() == QStringLiteral("http") || url.scheme() == QStringLiteral("https") ||
        url.scheme() == QStringLiteral("mailto"))
      QDesktopServices::openUrl(url);
    return;
  }
  const QStringList parts = url.toString().mid(QStringLiteral("vosta://").size()).split(QLatin1Char('/'));
  if (parts.value(0) == QStringLiteral("delete")) {
    bool ok = false;
    const int number = parts.value(1).toInt(&ok);
    // A non-number or a failed delete leaves the view as it is.
    if (ok && FBoard->DeletePost(number)) Rebuild();
  }
}

void TFormBBS::BitMasterWriteClick() {
  // Builds a URL-encoded UTF-8 form body like a browser post, so the DJ's post passes through
  // VostaWrite's size and field checks; e.g. the name "A B" becomes FROM=A%20B.
  const QByteArray form = "FROM=" + EditMasterName->text().toUtf8().toPercentEncoding() +
                          "&MAIL=" + EditMasterMail->text().toUtf8().toPercentEncoding() +
                          "&MESSAGE=" + MemoMasterMessage->toPlainText().toUtf8().toPercentEncoding();
  VostaWrite(form);
}

void TFormBBS::VostaWrite(const QByteArray& formData) {
  // The form data ends at its first zero byte, as a browser's post data would.
  const qsizetype zero = formData.indexOf('\0');
  const QByteArray data = zero < 0 ? formData : formData.left(zero);
  // Over kMaxFormBody bytes the DJ is asked whether to post anyway; No drops the post.
  if (data.size() > TBBSBoard::kMaxFormBody && !AskYesNo(Text("MSG_INVALID_BBS_OWNER_WRITE_OVER"))) return;
  const TBBSBoard::TDecoded post = TBBSBoard::Decode(bbstext::SplitForm(data));
  // If the board's write check fails, the DJ may still post after answering Yes.
  if (!FBoard->WriteOKCheck(post) && !AskYesNo(Text("MSG_INVALID_BBS_OWNER_WRITE"))) return;
  // An empty result from AddMasterPost is treated as an uninitialised board; the message box then
  // keeps its text, since it is cleared only on success.
  if (FBoard->AddMasterPost(post).isEmpty()) {
    ShowMessage(Text("MSG_BBS_NOT_INIT"), Text("MSG_ERROR"));
    return;
  }
  MemoMasterMessage->clear();
  Rebuild();
  WebBrowser->verticalScrollBar()->setValue(WebBrowser->verticalScrollBar()->maximum());
}

// ---- First showing ----

void TFormBBS::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The look-up runs on the first show only; later shows just pass through.
  if (FShownOnce) return;
  FShownOnce = true;
  if (!FOptions.FindAddressOnShow) return;
  // The whole window stays disabled until AddressFound re-enables it.
  setEnabled(false);
  EditURL->setText(QStringLiteral("アドレスを確認しています…"));
  const TBBSAddressFinder finder(FOptions.Services, FOptions.UPnP);
  const int port = FOptions.Port;
  // The result goes through a shared_ptr because RunWorker carries only a string; the worker fills
  // it, and the done handler reads it after the queued call.
  auto address = std::make_shared<TBBSAddress>();
  RunWorker(
      [finder, port, address] {
        *address = finder.Find(port);
        return QString();
      },
      [this, address](const QString&) { AddressFound(address); });
}

void TFormBBS::AddressFound(std::shared_ptr<TBBSAddress> address) {
  setEnabled(true);
  // The finder's UPnP client is kept so the destructor can delete the port mapping for
  // FOptions.Port.
  FMapping = std::move(address->UPnP);
  // With no router service the window shows the error address, still emits AddressReady so waiters
  // finish, then closes and is destroyed.
  if (address->RouterMissing) {
    ShowMessage(Text("MSG_INVALID_ROUTER_SERVICE"), Text("MSG_ERROR"));
    EditURL->setText(TBBSAddressFinder::kErrorAddress);
    emit AddressReady();
    close();
    return;
  }
  // Without an answer from the echo service the local address is all there is.
  const QString host = address->PublicAddress.isEmpty() ? address->LocalAddress : address->PublicAddress;
  if (address->EchoFailed) {
    LabelAddressNote->setText(
        QStringLiteral("アドレス確認のサービス（%1）に接続できませんでした。表示しているのはこのパソコンの"
                       "アドレスで、インターネットからは届かないことがあります（設定 ETC/AddressEchoUrl）。")
            .arg(QUrl(FOptions.Services.AddressEcho).host()));
    LabelAddressNote->show();
  }
  EditURL->setText(QStringLiteral("http://%1:%2/").arg(host).arg(FOptions.Port));
  emit AddressReady();
}
