/*
 * Builds the main window on a TBroadcastCore that it either borrows or makes and owns. It wires
 * the core, its status timers and the on-air control to the pages, status area, tray icon and
 * announcement timer. Construction runs in a fixed order (pages, the controls that wrap them,
 * menus, tray, then core signals) before settings are loaded. Start and stop go from buttons and
 * menus to the core, and the core's on-air and idle signals switch the controls back. Closing asks
 * for confirmation when set, ends a running broadcast, saves settings and runs Shutdown once; the
 * destructor removes the pages before an owned core.
 */
#include "app/ui/form1.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <sys/resource.h>

#include <cstdio>

#include "app/app_error.h"
#include "app/encoder_engine.h"
#include "app/on_air_control.h"
#include "app/server_set.h"
#include "app/server_summary.h"
#include "app/settings_store.h"
#include "app/startup_listener.h"
#include "platform/service_hosts.h"
#include "general/server_list.h"
#include "app/thread_syncs.h"
#include "app/ui/dialog_reconnect.h"
#include "app/ui/error_dialog.h"
#include "app/ui/floating_page.h"
#include "app/status_timers.h"
#include "app/broadcast_core.h"
#include "ui/schedule_group.h"
#include "audio/engine/file_player.h"
#include "audio/audio_system.h"
#include "audio/live_mute_mirror.h"
#include "audio/warning_sound.h"
#include "audio/ui/dialog_controller.h"
#include "encode/acm_broadcast.h"
#include "encode/acm_enc.h"
#include "encode/ui/acm_page.h"
#include "encode/ui/dialog_acm_mp3.h"
#include "app/ui/widget_dialog_service.h"
#include "audio/ui/dialog_select_loopback.h"
#include "community/ui/form_bbs.h"
#include "community/announce_timer.h"
#include "community/directory_client.h"
#include "community/jam_object.h"
#include "community/ladio_record.h"
#include "community/listener_monitor.h"
#include "community/monitor_broadcast.h"
#include "community/ui/dialog_jam.h"
#include "community/twitter_config.h"
#include "community/ui/announce_message_prompt.h"
#include "community/twitter_fingerprint.h"
#include "community/twitter_template.h"
#include "community/ui/dialog_twitter.h"
#include "ui/dialog_wizard.h"
#include "ui/wizard_completion.h"
#include "net/offline_relay.h"
#include "net/ui/dialog_offline.h"
#include "ui/prop_grid.h"
#include "ui/radio_group.h"

namespace {

// The order matches FPages in CreateControls, so side-list row n selects stack page n; row 0 is
// the General page, which StartInputRejected selects.
const QStringList kPageNames = {
    QStringLiteral("ジェネラル"),       QStringLiteral("アドバンス"), QStringLiteral("ストリーム"),
    QStringLiteral("インターナル"),     QStringLiteral("ライブエフェクト"), QStringLiteral("サウンド"),
    QStringLiteral("スコープ"),         QStringLiteral("モニタリング"), QStringLiteral("ツール")};

// Tray image 0 (idle) and 1 (on air): a round lamp, grey or red.
QIcon TrayImage(int index) {
  // The lamp is drawn at run time, so no image file is needed. Any index other than 1 gives the
  // grey lamp.
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 2));
  p.setBrush(index == 1 ? QColor(220, 30, 30) : QColor(150, 150, 150));
  p.drawEllipse(3, 3, 26, 26);
  return QIcon(pixmap);
}

}  // namespace

// Borrowing constructor: every reference points into the caller's core, and FOwnCore stays empty,
// so the destructor's reset leaves that core alone.
TForm1::TForm1(TBroadcastCore& core, std::unique_ptr<TDialogService> dialogs, QWidget* parent)
    : QMainWindow(parent),
      Core(core),
      ProgramDir(core.ProgramDir),
      Messages(core.Messages),
      SinkState(core.SinkState),
      OnAir(core.OnAir),
      ThreadSyncs(core.ThreadSyncs),
      StatusTimers(core.StatusTimers),
      Audio(core.Audio),
      LiveMute(core.LiveMute),
      Encoder(core.Encoder),
      ACM(core.ACM.get()),
      SettingsWritable(core.SettingsWritable),
      FSettings(*core.Model) {
  Construct(std::move(dialogs));
}

// Owning constructor: the window makes its own core from programDir and binds the same references
// into it. The destructor frees it only after the pages are gone.
TForm1::TForm1(const QString& programDir, std::unique_ptr<TDialogService> dialogs, QWidget* parent)
    : QMainWindow(parent),
      FOwnCore(std::make_unique<TBroadcastCore>(programDir)),
      Core(*FOwnCore),
      ProgramDir(Core.ProgramDir),
      Messages(Core.Messages),
      SinkState(Core.SinkState),
      OnAir(Core.OnAir),
      ThreadSyncs(Core.ThreadSyncs),
      StatusTimers(Core.StatusTimers),
      Audio(Core.Audio),
      LiveMute(Core.LiveMute),
      Encoder(Core.Encoder),
      ACM(Core.ACM.get()),
      SettingsWritable(Core.SettingsWritable),
      FSettings(*Core.Model) {
  Construct(std::move(dialogs));
}

void TForm1::Construct(std::unique_ptr<TDialogService> dialogs) {
  setWindowTitle(QStringLiteral("ほしなぎキャスト"));
  // The error dialog is made first because the default dialog service is given it. A null dialogs
  // argument means the widget-based service is used.
  ErrorDialog = new TErrorDialog(this);
  Core.SetDialogs(dialogs ? std::move(dialogs) : std::make_unique<TWidgetDialogService>(this, ErrorDialog));

  // CreateControls needs the pages to wrap them in scroll panels. ConnectCore comes after the
  // controls and the tray because it connects to LabelStatus, EditCast, the progress bars and
  // FormGeneral's buttons. ShowIdle comes after CreateTray because it uses MenuEnd and the tray
  // icon.
  CreatePages();
  CreateControls();
  CreateMenus();
  CreateTray();
  CreateMeters();
  CreateReconnectDialog();
  ConnectCore();
  CreateSilenceAlert();
  CreateAnnouncements();
  StartAudio();
  ShowIdle();

  // Settings, the server list, presets and the update check.
  FormGeneral->Setup(
      ProgramDir, SettingsWritable, [this](const QString& key) { return Messages.Text(key); }, Core.Paths.DataDir);
  // The server list is read from Servers.ini in the data directory, not the program directory.
  FormGeneral->SetServerList(TServerList::Load(QDir(Core.Paths.DataDir).filePath(QStringLiteral("Servers.ini"))));
  LoadSettings();
  IdTCPDummyServer = Core.StartupListener;
  connect(&Core, &TBroadcastCore::NewVersionFound, this, &TForm1::UpdateCheckFound);
  // The zero-delay timer runs the update check from the event loop once construction has returned,
  // not inside the constructor; NotVerCheck skips it.
  if (!Core.NotVerCheck) QTimer::singleShot(0, this, [this] { StartUpdateCheck(false); });
  // The second phase comes first in the event loop, before anything queued
  // after construction; a window shown meanwhile (the usual case) also opens
  // the start-up listener then, and one never shown (unattended runs) starts all the same.
  PostFormShowed();
  // The application-wide event filter is installed last here and removed early in Shutdown.
  qApp->installEventFilter(this);
}

// A window deleted without going through closeEvent can still be on air. The broadcast is then
// ended here, with ManualDisconnect set as in closeEvent. Shutdown itself does nothing if
// closeEvent already ran it.
TForm1::~TForm1() {
  if (OnAir->Active()) {
    OnAir->ManualDisconnect = true;
    OnAir->FinalBroadcast();
  }
  Shutdown();
  delete FBBS;  // a top-level window of its own: it saves its log and stops its server
  // The pages go now; the model may still change while the core shuts down.
  FSettings.Unbind();
  Core.SetDialogs(nullptr);
  // The pages show parts of the core: they go before a core of this window's own.
  qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
  // For a borrowed core this pointer is empty and nothing happens.
  FOwnCore.reset();
}

TDialogService& TForm1::Dialogs() const { return Core.Dialogs(); }

// Collects the posting targets from the environment's config, the General page's stored tokens and
// the fediverse settings. Any() on the result decides whether an automatic start post is made.
TAnnounceTargets TForm1::AnnounceTargets() const {
  return TAnnounceTargets{TTwitterConfig::FromEnvironment(), FormGeneral->TwAccessToken,
                          FormGeneral->TwAccessTokenSecret, FFediverse.Enabled, FFediverse.Server,
                          FFediverse.AccessToken};
}

// The announce timer knows nothing of the window; each hook set here reads the on-air program, the
// General page's options or the tray when the timer calls it.
void TForm1::CreateAnnouncements() {
  FAnnounceTimer = new TAnnounceTimer(this);
  FAnnounceTimer->IsConnected = [this] { return OnAir->Connected(); };
  FAnnounceTimer->BuildBody = [this] {
    const TProgramInfo p = OnAir->Program;
    TTweetVars v;
    v.Title = p.Title;
    v.Genre = p.Genre;
    v.Explain = p.Explain;
    v.URL = p.URL;
    v.PlayURL = EditCast->text();
    v.Message = FAnnounceMessage;
    // A DJ and detail URL taken from the directory listing win over the program's own; both are
    // cleared at every start.
    v.DJ = FAnnounceDJ.isEmpty() ? p.DJ : FAnnounceDJ;
    v.DetailURL = FAnnounceDetailURL;
    return twitter_template::BuildTweetBody(FormGeneral->TwOptions.Tweet_Template, v);
  };
  FAnnounceTimer->Targets = [this] { return AnnounceTargets(); };
  FAnnounceTimer->ShowBalloon = [this](const QString& title, const QString& body) { ShowBalloon(title, body); };
  FAnnounceTimer->ConfirmPost = [this](const QString& text) {
    // With confirmation turned off, the post always goes ahead; otherwise it waits for a yes/no
    // answer.
    return !FormGeneral->TwOptions.ConfirmBeforePost ||
           Dialogs().AskYesNo(text, Msg("MSG_CONFIRM"), TDialogService::TIcon::Question);
  };
  // Before a start: the message the template asks for; after it: the countdown.
  OnAir->TweetPrompt = [this] {
    const TTwOptions& o = FormGeneral->TwOptions;
    // The prompt appears only when all four conditions hold, so a hidden window (unattended run)
    // never blocks on a question. A cancelled prompt leaves an empty message, because nullopt
    // becomes QString().
    if (o.AutoTweetOnStart && AnnounceTargets().Any() && twitter_template::NeedsMessage(o.Tweet_Template) && isVisible())
      FAnnounceMessage = AskAnnounceMessage(this, FAnnounceMessage).value_or(QString());
  };
  connect(OnAir, &TOnAirControl::BroadcastStarted, this, [this] {
    const TTwOptions& o = FormGeneral->TwOptions;
    // Cleared so the previous broadcast's listing values cannot reach this broadcast's post.
    FAnnounceDJ.clear();
    FAnnounceDetailURL.clear();
    // The plan decides whether the post is armed now or waits for the directory listing; only in
    // the first case is the timer armed here, with TweetDelay.
    FAnnouncePlan.OnAirStarted(o.AutoTweetOnStart && AnnounceTargets().Any(), OnAir->Program.Type,
                               OnAir->Program.Server, o.LadioTweetType);
    if (FAnnouncePlan.ArmAtStart()) FAnnounceTimer->Arm(o.TweetDelay);
  });
  // Stopping cancels any post still waiting on the timer.
  connect(OnAir, &TOnAirControl::BroadcastStopping, FAnnounceTimer, &TAnnounceTimer::Cancel);
  // A refused server, port or mount: show the General page with that item focused.
  connect(OnAir, &TOnAirControl::StartInputRejected, this, [this](const QString& item) {
    AdvPolyList1->setCurrentRow(0);
    FormGeneral->FocusItem(item);
  });
  // A Ladio broadcast is announced once the directory lists it (with its DJ and page).
  connect(Core.Monitor, &TListenerMonitor::ListedFirst, this,
          [this](const TLadioRecord& record, const TMonitorBroadcast&) {
            // The listing is ignored unless the plan is waiting for it, so a broadcast already
            // armed at start is not posted twice.
            if (!FAnnouncePlan.ArmAtListing()) return;
            FAnnounceDJ = record.Value(QStringLiteral("DJ"));
            FAnnounceDetailURL = record.Value(QStringLiteral("SURL"));
            FAnnounceTimer->Arm(FormGeneral->TwOptions.TweetDelay);
          });
}

void TForm1::OpenTwitterSettings() {
  TFormGeneral* g = FormGeneral;
  // The mismatch check runs before the dialog opens, so the dialog never shows a login that has
  // just been dropped.
  if (FingerPrintMismatch(g->TwAccessToken, g->TwAccessTokenSecret, g->TwTokenHash)) {
    // The stored login does not belong to this machine's token: it is dropped.
    Dialogs().ShowBox(Msg("MSG_FINGERPRINTERROR"), QStringLiteral("エラー"), TDialogService::TIcon::Warning);
    g->TwAccessToken.clear();
    g->TwAccessTokenSecret.clear();
    g->TwTokenHash.clear();
    g->TwScreenName.clear();
    g->TwUserID.clear();
    g->TwLoginDateTime = QDateTime();
  }
  // Reads the program through ReadProgram each time it is called, so the dialog's previews follow
  // edits made while it is open.
  const auto vars = [this] {
    TTweetVars v;
    const TProgramInfo p = ReadProgram();
    v.Title = p.Title;
    v.Genre = p.Genre;
    v.Explain = p.Explain;
    v.URL = p.URL;
    v.PlayURL = EditCast->text();
    return v;
  };
  TDialogTwitter dialog(
      TTwitterConfig::FromEnvironment(), [this](const QString& key) { return Messages.Text(key); }, vars,
      [g] { return g->PropGrid2->Value(QStringLiteral("DJView")); }, this);
  dialog.SetState({g->TwAccessToken, g->TwAccessTokenSecret, g->TwTokenHash, g->TwLoginDateTime, g->TwScreenName,
                   g->TwUserID},
                  g->TwOptions, FFediverse);
  dialog.exec();
  // On Cancel nothing is written back. DeleteSession writes an empty link state, clearing every
  // account field; any other outcome writes the dialog's state.
  if (dialog.Outcome() == TDialogTwitter::TOutcome::Cancelled) return;
  TTwitterLinkState state = dialog.State();
  if (dialog.Outcome() == TDialogTwitter::TOutcome::DeleteSession) state = TTwitterLinkState{};
  g->TwAccessToken = state.AccessToken;
  g->TwAccessTokenSecret = state.AccessTokenSecret;
  g->TwTokenHash = state.TokenHash;
  g->TwLoginDateTime = state.LoginDateTime;
  g->TwScreenName = state.ScreenName;
  g->TwUserID = state.UserID;
  g->TwOptions = dialog.Options();
  FFediverse = dialog.Fediverse();
  // Pushed last, after every field is set, so the model receives the complete new account and
  // options together.
  FSettings.PushAll();  // the account and options are the model's now
}

TDialogWizard* TForm1::Wizard() const { return FWizard.data(); }

// The wizard is made on first use and kept. Each open reseeds it from the pages, so it starts from
// the current values rather than from its last run.
void TForm1::OpenWizard() {
  if (!FWizard) CreateWizard();
  FWizard->Seed(CurrentWizardChoices());
  FWizard->show();
  FWizard->raise();
  FWizard->activateWindow();
}

TWizardChoices TForm1::CurrentWizardChoices() const {
  const TFormGeneral* g = FormGeneral;
  TWizardCurrent now;
  now.Server = {g->EditServer->currentText(), g->SpinPort->value(), g->EditPassword->text(),
                g->GroupRadioType->ItemIndex()};
  const auto item = [g](const char* key) { return g->PropGrid1->Value(QString::fromLatin1(key)); };
  now.Program = {item("Title"), item("Genre"), item("Explain"), item("URL"), item("Mount"),
                 g->PropGrid2->Value(QStringLiteral("DJ"))};
  now.Charset = g->PropGrid2->Value(QStringLiteral("Charset"));
  const TFormStream* s = FormStream;
  TWizardAudioValues& a = now.Audio;
  // Radio buttons to number: 2 or 3 when that button is checked, otherwise 1, so a state with
  // neither 2 nor 3 checked counts as 1.
  a.EncType = s->EncType2->isChecked() ? 2 : s->EncType3->isChecked() ? 3 : 1;
  a.EncodeSRateIndex = s->EncodeSRate->currentIndex();
  a.EncodeChannelIndex = s->EncodeChannel->currentIndex();
  a.EncodeBrate = s->EncodeBrate->currentText();
  a.TrackQuality = s->TrackQuality->value();
  a.ComboAACBit = s->ComboAACBit->currentText();
  a.ComboAACType = s->ComboAACType->currentIndex();
  return wizard_completion::Seed(now);
}

void TForm1::CreateWizard() {
  TWizardHooks hooks;
  // ConnectCore has set RelayListSource during construction, before any wizard can be opened; the
  // wizard keeps a copy.
  hooks.RelayList = RelayListSource;
  hooks.RandomMount = [this] { return OnAir->GetMountPoint(); };
  // Only the first RecordingDataBytes bytes of the buffer are passed on.
  hooks.LatestSignal = [this] { return SinkState.RecordingData.left(SinkState.RecordingDataBytes); };
  TChainControls& controls = Audio->Controls();
  // These hooks write into the core's chain controls by reference. The wizard is a child of this
  // window and is deleted with the other children before an owned core is freed.
  hooks.SignalChoice = [&controls](int choice) {
    // Choice 0 selects live, 2 selects player; any other value, e.g. 1, clears both.
    controls.RadioLisaLive = choice == 0;
    controls.RadioLisaPlayer = choice == 2;
  };
  hooks.CalibrationActive = [&controls](bool on) { controls.WizardExists = on; };
  // The enabled state of the three encoder buttons is captured once here, when the wizard is first
  // made.
  hooks.EncodersEnabled = {FormStream->EncType1->isEnabled(), FormStream->EncType2->isEnabled(),
                           FormStream->EncType3->isEnabled()};
  hooks.GenreFile = QDir(Core.Paths.DataDir).filePath(QStringLiteral("Genre.ini"));
  FWizard = new TDialogWizard(std::move(hooks), this);
  FWizard->OnComplete = [this](const TWizardCompletion& done) {
    ApplyWizard(done);
    // What was applied is now the pages' own value.
    FWizard->Seed(CurrentWizardChoices());
  };
}

// Each part of the completion is optional; only the parts present are written to the pages.
void TForm1::ApplyWizard(const TWizardCompletion& done) {
  TFormGeneral* g = FormGeneral;
  if (done.Server) {
    g->EditServer->setEditText(done.Server->Server);
    g->SpinPort->setValue(done.Server->Port);
    g->EditPassword->setText(done.Server->Password);
    g->GroupRadioType->SetItemIndex(done.Server->Type);
  }
  if (done.Charset) g->PropGrid2->SetValue(QStringLiteral("Charset"), *done.Charset);
  if (done.Program) {
    const TWizardProgramValues& p = *done.Program;
    g->PropGrid1->SetValue(QStringLiteral("Title"), p.Title);
    g->PropGrid1->SetValue(QStringLiteral("Genre"), p.Genre);
    g->PropGrid1->SetValue(QStringLiteral("Explain"), p.Explain);
    g->PropGrid1->SetValue(QStringLiteral("URL"), p.URL);
    g->PropGrid1->SetValue(QStringLiteral("Mount"), p.Mount);
    g->PropGrid2->SetValue(QStringLiteral("DJ"), p.DJ);
    // The page's change handler is called directly after DJ is set in code.
    g->PropGrid2ValueChanged(QStringLiteral("DJ"));
  }
  if (done.Audio) {
    const TWizardAudioValues& a = *done.Audio;
    TFormStream* s = FormStream;
    (a.EncType == 1 ? s->EncType1 : a.EncType == 2 ? s->EncType2 : s->EncType3)->setChecked(true);
    // Only the chosen encoder's settings are applied. For example, EncType 2 sets only
    // TrackQuality and leaves the MP3 and AAC boxes as they were; any value other than 1 or 2 is
    // treated as 3.
    if (a.EncType == 1) {
      s->EncodeSRate->setCurrentIndex(a.EncodeSRateIndex);
      s->EncodeChannel->setCurrentIndex(a.EncodeChannelIndex);
      s->EncodeBrate->setCurrentText(a.EncodeBrate);
    } else if (a.EncType == 2) {
      s->TrackQuality->setValue(a.TrackQuality);
    } else {
      s->ComboAACBit->setCurrentText(a.ComboAACBit);
      s->ComboAACType->setCurrentIndex(a.ComboAACType);
    }
  }
}

void TForm1::CreateReconnectDialog() { DialogReconnect = new TDialogReconnect(*StatusTimers, this); }

// The pages are created without a parent; CreateControls places each one in a scroll panel, which
// then owns it.
void TForm1::CreatePages() {
  FormGeneral = new TFormGeneral;
  // The audio side comes first: the Advance and Live effect pages work on it.
  FormAdvance = new TFormAdvance(Audio->Controls(), *LiveMute, Core.Titles);
  FormStream = new TFormStream;
  // The loopback dialog is passed to FormInternal by reference, so it must exist first.
  DialogSelectLoopback = new TDialogSelectLoopback(this);
  FormInternal = new TFormInternal(*Audio, *LiveMute, *Core.Player, *DialogSelectLoopback, Core.Paths.ModuleDir);
  FormEffect = new TFormEffect(*Audio, *LiveMute, QDir(ProgramDir).filePath(QStringLiteral("Eq.ini")),
                               QFileInfo(ProgramDir).isWritable());
  // Pads sound on the output device and go on air through the chain's pad mixer.
  FormSound = new TFormSound(ProgramDir, SettingsWritable, nullptr, {}, &Audio->MixerOfPads());
  SetSoundPads(FormSound);
  FormGraph = new TFormGraph;
  FormMonitor = new TFormMonitor(*Core.Monitor);
  FormTool = new TFormTool(*Audio, SettingsWritable, [this](const QString& key) { return Messages.Text(key); });
  // The presets and "Eq.ini" are written as they change; the settings on request.
  FormTool->SaveAll = [this] { return SaveSettings(); };
  // The Tool page's gauge is registered on the meter board.
  FMeterBoard.ToolGauge = FormTool->MusicGauge1;
}

void TForm1::ConnectCore() {
  // The broadcast reads the core's model, which the pages show and change;
  // only offline mode (never stored) and the schedule are held here.
  FormGeneral->SpeedOfflineMode->setChecked(Core.OfflineMode());
  // Two-way link between the button and the core's offline mode. setChecked emits toggled only
  // when the state changes, so the pair does not loop.
  connect(FormGeneral->SpeedOfflineMode, &QAbstractButton::toggled, &Core, &TBroadcastCore::SetOfflineMode);
  connect(&Core, &TBroadcastCore::OfflineModeChanged, FormGeneral->SpeedOfflineMode, &QAbstractButton::setChecked);
  TScheduleGroup* schedule = FormAdvance->GroupSchedule;
  // The schedule widgets are read each time the timers call this, so the timers always see the
  // current values without keeping a copy.
  StatusTimers->ScheduleSource = [schedule] {
    TScheduleSettings s;
    s.autoStart = schedule->CheckAutoStart->isChecked();
    s.startDate = schedule->AutoStartDatePicker->date();
    s.startTime = schedule->AutoStartTimePicker->time();
    s.autoEnd = schedule->CheckAutoEnd->isChecked();
    s.endDate = schedule->AutoEndDatePicker->date();
    s.endTime = schedule->AutoEndTimePicker->time();
    return s;
  };

  FormStream->ApplyDetection(Core.EncoderModes);
  TACMPage::Attach(FormStream, ACM, nullptr, nullptr, 0);
  // One built-in MP3 codec here: nothing to switch between.
  FormStream->ButtonACMChange->setEnabled(TDialogACMMP3::CodecFileAvailable(QStringLiteral("l3codecp.acm")) ||
                                          TDialogACMMP3::CodecFileAvailable(QStringLiteral("l3codeca.acm")));
  FormStream->ButtonACMChange->setToolTip(TDialogACMMP3::UnavailableReason());
  connect(FormStream, &TFormStream::ACMChangeRequested, this, [this] {
    TDialogACMMP3 dialog(this);
    dialog.exec();
  });
  // The window's own ControlsEnabled signal, emitted at the end of EnableControls, reaches the
  // Stream page.
  connect(this, &TForm1::ControlsEnabled, FormStream, &TFormStream::EnableControls);

  connect(&Core, &TBroadcastCore::OnAirShown, this, &TForm1::ShowOnAir);
  connect(&Core, &TBroadcastCore::IdleShown, this, &TForm1::ShowIdle);
  connect(&Core, &TBroadcastCore::ControlsEnabled, this, &TForm1::EnableControls);
  connect(&Core, &TBroadcastCore::MountWritten, this,
          [this](const QString& mount) { FormGeneral->PropGrid1->SetValue(QStringLiteral("Mount"), mount); });
  connect(StatusTimers, &TStatusTimers::StatusTextChanged, LabelStatus, &QLabel::setText);
  // The servers line stays hidden while the status list is empty.
  connect(Core.Servers, &TServerSet::Changed, this, [this] {
    const auto rows = Core.Servers->Statuses();
    LabelServers->setVisible(!rows.isEmpty());
    LabelServers->setText(server_summary::Line(rows));
    LabelServers->setToolTip(server_summary::Details(rows));
  });
  // The error that ended the broadcast is over once the reconnect is on air.
  connect(StatusTimers, &TStatusTimers::Reconnected, this, [this] {
    if (ErrorDialog) ErrorDialog->hide();
  });
  connect(StatusTimers, &TStatusTimers::ThroughputShown, this, [this](const TThroughputMeter::TTick& tick) {
    ProgressBar1->setValue(tick.progress1);
    // A bar ignores a value outside its range: a burst shows as full.
    ProgressBar2->setValue(std::clamp(tick.progress2, 0, ProgressBar2->maximum()));
    LabelSpeed->setText(tick.speedText);
  });
  connect(StatusTimers, &TStatusTimers::ListenAddressChanged, EditCast, &QLineEdit::setText);
  connect(StatusTimers, &TStatusTimers::MeterQueueChanged, FormStream, &TFormStream::SetMeterQueue);
  // The setup wizard fills the General and Stream pages when it completes.
  connect(FormGeneral->BitWizard, &QPushButton::clicked, this, [this] { OpenWizard(); });
  connect(FormGeneral->TwitterBtn, &QPushButton::clicked, this, [this] { OpenTwitterSettings(); });
  // "ねとらじ混雑状況": the relays of the directory; a chosen one fills server and port.
  connect(FormGeneral->ButtonDetectJam, &QPushButton::clicked, this, [this] {
    TDialogJam dialog(Core.DirectoryHost(), this);
    dialog.MessageText = [this](const QString& key) { return Messages.Text(key); };
    dialog.ShowMessage = [this](const QString& text) { Dialogs().ShowMessage(text); };
    connect(&dialog, &TDialogJam::FillServer, this, [this](const QString& server, int port) {
      FormGeneral->EditServer->setEditText(server);
      FormGeneral->SpinPort->setValue(port);
    });
    dialog.exec();
  });
  // The wizard's relay list comes from the same directory (on its worker thread).
  RelayListSource = [host = Core.DirectoryHost()](const std::atomic<bool>& cancel) {
    std::vector<TWizardRelay> relays;
    for (const TJamObject& r : TDirectoryClient(host).FetchRelays(&cancel).value_or(QList<TJamObject>()))
      relays.push_back({r.Server, r.Port, r.Jam});
    return relays;
  };
  // The listeners' message board, one window at a time; it closes itself.
  connect(FormAdvance->BitBBS, &QPushButton::clicked, this, [this] {
    // The board is made on the first click; later clicks show and raise the same window.
    if (!FBBS) {
      TFormBBSOptions options;
      options.ProgramDir = ProgramDir;
      options.DataDir = Core.Paths.DataDir;
      options.Writable = SettingsWritable;
      options.Messages = [this](const QString& key) { return Messages.Text(key); };
      options.Services =
          TBBSServiceUrls::From(Core.Setting(QStringLiteral("ETC/AddressEchoUrl")).toString(),
                                Core.Setting(QStringLiteral("ETC/ReachabilityUrl")).toString());
      // The new-post sound is for the DJ: the output device only, never on air.
      options.PlaySound = [this](const QString& file) {
        // Each new sound replaces the player held before. A file that cannot be opened leaves
        // FBoardSound empty, and nothing plays.
        FBoardSound = TFilePlayer::Open(file.toStdString());
        if (FBoardSound) FBoardSound->Play();
      };
      FBBS = new TFormBBS(std::move(options));
    }
    FBBS->show();
    FBBS->raise();
  });
  // Offline mode: the relay's window, closed before the relay goes.
  connect(&Core, &TBroadcastCore::OfflineRelayOpened, this, [this](TOfflineRelay* relay) {
    // A new window is made for each relay. On closing it is deleted and the pointer cleared before
    // the relay goes, so no window outlives its relay.
    FDialogOffline = new TDialogOffline(*relay, this);
    FDialogOffline->show();
  });
  connect(&Core, &TBroadcastCore::OfflineRelayClosing, this, [this] {
    delete FDialogOffline;
    FDialogOffline = nullptr;
  });
}

void TForm1::CreateControls() {
  auto* central = new QWidget(this);
  setCentralWidget(central);

  // Side list and pages.
  auto* sideBox = new QWidget(central);
  auto* side = new QVBoxLayout(sideBox);
  side->setContentsMargins(0, 0, 0, 0);
  auto* header = new QLabel(QStringLiteral("メニュー"), sideBox);
  header->setAlignment(Qt::AlignCenter);
  header->setStyleSheet(QStringLiteral("QLabel { background: #3a4a64; color: white; padding: 4px; font-weight: bold; }"));
  AdvPolyList1 = new QListWidget(sideBox);
  AdvPolyList1->addItems(kPageNames);
  // The list is as wide as its longest page name plus 24 px.
  AdvPolyList1->setFixedWidth(AdvPolyList1->sizeHintForColumn(0) + 24);
  side->addWidget(header);
  side->addWidget(AdvPolyList1);
  sideBox->setFixedWidth(AdvPolyList1->width());

  // Each page scrolls on its own when the screen (or a larger font) leaves it
  // less room than it wants: it keeps its own position, and a short page is
  // not made as tall as the tallest one. The window stays small enough for
  // 1280x720.
  PageControl1 = new QStackedWidget(central);
  FPages = {FormGeneral, FormAdvance, FormStream, FormInternal, FormEffect,
            FormSound,   FormGraph,   FormMonitor, FormTool};
  // For each page: a scroll area holding a panel, which holds the hidden "フロート中です" caption above
  // the page.
  for (QWidget* page : FPages) {
    auto* scroll = new QScrollArea(PageControl1);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* panel = new QWidget(scroll);
    // Panels are named in page order from 1: FormPanel1 holds General, FormPanel9 holds Tool.
    panel->setObjectName(QStringLiteral("FormPanel%1").arg(FormPanels.size() + 1));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(QStringLiteral("フロート中です"), panel);
    caption->setAlignment(Qt::AlignCenter);
    caption->hide();
    layout->addWidget(caption);
    // The panel owns its page from the start; the delayed start-up puts it in.
    page->setParent(panel);
    page->hide();
    scroll->setWidget(panel);
    PageControl1->addWidget(scroll);
    PageScrolls << scroll;
    FormPanels << panel;
    FormPanelCaptions << caption;
  }
  connect(AdvPolyList1, &QListWidget::currentRowChanged, PageControl1, [this](int row) {
    // A row of -1 (no selection) keeps the current page; UpdateInternalShowing still runs on every
    // change.
    if (row >= 0) PageControl1->setCurrentIndex(row);
    UpdateInternalShowing();
  });
  AdvPolyList1->setCurrentRow(0);

  // Meters slot, on-air buttons and status.
  MeterPanel = new QWidget(central);
  MeterLayout = new QVBoxLayout(MeterPanel);
  MeterLayout->setContentsMargins(0, 0, 0, 0);
  MeterPanel->setMinimumHeight(56);

  BitStart = new QPushButton(QStringLiteral("放送開始"), central);
  BitStart->setToolTip(QStringLiteral("放送をはじめる"));
  BitFinal = new QPushButton(QStringLiteral("放送終了"), central);
  BitFinal->setToolTip(QStringLiteral("放送を終わる"));
  for (QPushButton* b : {BitStart, BitFinal}) {
    b->setMinimumSize(96, 40);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
  }
  SpeedRelief = new QToolButton(central);
  SpeedRelief->setText(QStringLiteral("リリーフモード"));
  SpeedRelief->setToolTip(QStringLiteral("高優先度モードへ切り替え"));
  SpeedRelief->setCheckable(true);
  LabelStatus = new QLabel(central);
  LabelSpeed = new QLabel(central);
  LabelServers = new QLabel(central);
  LabelServers->hide();
  ProgressBar1 = new QProgressBar(central);
  ProgressBar2 = new QProgressBar(central);
  for (QProgressBar* bar : {ProgressBar1, ProgressBar2}) {
    bar->setTextVisible(false);
    bar->setMaximumHeight(10);
  }

  auto* status = new QGridLayout;
  status->addWidget(LabelStatus, 0, 0);
  status->addWidget(ProgressBar1, 1, 0);
  status->addWidget(LabelSpeed, 2, 0);
  status->addWidget(ProgressBar2, 3, 0);
  status->addWidget(LabelServers, 4, 0);

  auto* top = new QHBoxLayout;
  // The meter area and the status column share the width 3 to 2, and the buttons keep their own
  // size.
  top->addWidget(MeterPanel, 3);
  top->addLayout(status, 2);
  top->addWidget(BitStart);
  top->addWidget(BitFinal);
  top->addWidget(SpeedRelief);

  // Listening address, device, float.
  EditCast = new QLineEdit(central);
  EditCast->setReadOnly(true);
  DevCombo = new QComboBox(central);
  DevCombo->setMinimumWidth(180);
  DevReloadButton = new QPushButton(QStringLiteral("更新"), central);
  BitFloat = new QPushButton(QStringLiteral("フロート"), central);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel(QStringLiteral("放送URL »"), central));
  bottom->addWidget(EditCast, 2);
  bottom->addWidget(new QLabel(QStringLiteral("入力サウンドデバイス »"), central));
  bottom->addWidget(DevCombo, 2);
  bottom->addWidget(DevReloadButton);
  bottom->addWidget(BitFloat);

  auto* middle = new QHBoxLayout;
  middle->addWidget(sideBox);
  middle->addWidget(PageControl1, 1);

  auto* all = new QVBoxLayout(central);
  all->addLayout(top);
  all->addLayout(middle, 1);
  all->addLayout(bottom);

  connect(BitStart, &QPushButton::clicked, this, &TForm1::BitStartClick);
  connect(BitFinal, &QPushButton::clicked, this, &TForm1::BitFinalClick);
  connect(SpeedRelief, &QToolButton::clicked, this, &TForm1::SpeedReliefClick);
  connect(BitFloat, &QPushButton::clicked, this, &TForm1::BitFloatClick);
  resize(820, 600);
}

void TForm1::CreateMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
  file->addAction(QStringLiteral("送信先サーバー(&S)..."), this, &TForm1::MenuServersClick)
      ->setObjectName(QStringLiteral("MenuServers"));
  file->addSeparator();
  // Exit calls close(), so it takes the same path through closeEvent as closing the window.
  file->addAction(QStringLiteral("終了(&X)"), this, &QWidget::close);
  QMenu* gadget = menuBar()->addMenu(QStringLiteral("ガジェット(&G)"));
  gadget->addAction(QStringLiteral("ハンドコントローラ(&H)..."))->setObjectName(QStringLiteral("MenuGadgetHand"));
  gadget->addAction(QStringLiteral("一言メッセージ(&M)..."))->setObjectName(QStringLiteral("MenuGadgetMessage"));
  gadget->addAction(QStringLiteral("フォント変更(&F)..."), this, &TForm1::ChangeFont)
      ->setObjectName(QStringLiteral("MenuGadgetFont"));
  QMenu* data = menuBar()->addMenu(QStringLiteral("データ(&D)"));
  data->addAction(QStringLiteral("データフローダイアグラム(&D)..."))->setObjectName(QStringLiteral("MenuDataFlow"));
  QMenu* help = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
  help->addAction(QStringLiteral("ヘルプ(&H)..."))->setObjectName(QStringLiteral("MenuHelpHelp"));
  help->addAction(QStringLiteral("エンコーダエンジンについて(&E)..."))->setObjectName(QStringLiteral("MenuHelpEncoder"));
  // The menu check passes true; the start-up check passes false.
  help->addAction(QStringLiteral("バージョンアップの確認(&C)..."), this, [this] { StartUpdateCheck(true); })
      ->setObjectName(QStringLiteral("MenuHelpUpdate"));
  help->addAction(QStringLiteral("バージョン情報(&V)..."))->setObjectName(QStringLiteral("V1"));
}

void TForm1::CreateTray() {
  PopupMenu = new QMenu(this);
  MenuStart = PopupMenu->addAction(QStringLiteral("放送開始(&S)"), this, &TForm1::BitStartClick);
  MenuEnd = PopupMenu->addAction(QStringLiteral("放送終了(&E)"), this, &TForm1::BitFinalClick);
  MenuHandController = PopupMenu->addAction(QStringLiteral("ハンドコントローラ(&C)..."));
  MenuMainForm = PopupMenu->addAction(QStringLiteral("メインフォーム(&M)..."), this, &TForm1::TrayIcon1DblClick);
  MenuHelp = PopupMenu->addAction(QStringLiteral("ヘルプ(&H)..."), this, &TForm1::MenuHelpClick);
  MenuVersion = PopupMenu->addAction(QStringLiteral("バージョン情報(&V)..."), this, &TForm1::V1Click);
  PopupMenu->addSeparator();
  MenuExit = PopupMenu->addAction(QStringLiteral("終了(&X)"), this, &QWidget::close);
  TrayIcon1 = new QSystemTrayIcon(this);
  TrayIcon1->setContextMenu(PopupMenu);
  TrayIcon1->setToolTip(QStringLiteral("ほしなぎキャスト"));
  // The balloon shows for 10 s only while the icon is visible; otherwise the message is dropped.
  ShowBalloon = [this](const QString& title, const QString& text) {
    if (TrayIcon1->isVisible()) TrayIcon1->showMessage(title, text, QSystemTrayIcon::Information, 10000);
  };
  connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // Only a double-click toggles the main window; the context menu covers the other actions.
    if (reason == QSystemTrayIcon::DoubleClick) TrayIcon1DblClick();
  });
  SetTrayImage(0);
  // Nothing to end before a broadcast has started.
  MenuEnd->setEnabled(false);
  // A desktop's tray may come up after the program (a session that starts
  // its panel late, a panel restarted): the icon shows once it is there.
  TrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
  TrayWatch = new QTimer(this);
  TrayWatch->setInterval(2000);
  connect(TrayWatch, &QTimer::timeout, this, &TForm1::ShowTrayWhenAvailable);
  // Called once now: with a tray present the icon shows immediately; otherwise the 2 s timer
  // starts polling.
  ShowTrayWhenAvailable();
  CreateMenuHandlers();
}

// Once shutdown is done this returns at once, so a pending timeout cannot bring the icon back. An
// unset TrayAvailable counts as no tray and keeps the polling going.
void TForm1::ShowTrayWhenAvailable() {
  if (FShutdownDone) return;
  if (TrayAvailable && TrayAvailable()) {
    TrayIcon1->show();
    TrayWatch->stop();
  } else if (!TrayWatch->isActive()) {
    TrayWatch->start();
  }
}

void TForm1::SetTrayImage(int index) {
  TrayIcon1->setIcon(TrayImage(index));
  // The index is also stored on the icon as the "imageIndex" property.
  TrayIcon1->setProperty("imageIndex", index);
}

// Returns null once the core has shut down, so callers must check before use.
TSinkPort* TForm1::Sink() const { return Core.ShutdownDone() ? nullptr : ThreadSyncs; }

void TForm1::BitStartClick() {
  // The model is filled from the controls before the core starts, so the start uses what the pages
  // show.
  FSettings.PushAll();  // every control's value is in the model already; this is the last word
  Core.Start();
}

void TForm1::BitFinalClick() { Core.Stop(); }

void TForm1::TrayIcon1DblClick() {
  if (isVisible()) {
    hide();
  } else {
    showNormal();
    raise();
    activateWindow();
  }
}


void TForm1::ApplicationEvents1Exception(std::exception_ptr error) { Core.HandleError(error); }

TProgramInfo TForm1::ReadProgram() const { return Core.ProgramSource(); }

void TForm1::ShowOnAir() {
  BitStart->setEnabled(false);
  BitFinal->setEnabled(true);
  MenuEnd->setEnabled(true);
  SetTrayImage(1);
  // The bar's range comes from the stream's bit rate through ThroughputRange, and the tooltip
  // names that rate.
  ProgressBar2->setRange(0, ThroughputRange(OnAir->StreamKbps()));
  ProgressBar2->setToolTip(QStringLiteral("送信量（目安 %1 kbps）").arg(OnAir->StreamKbps()));
  DialogController->onair();
}

void TForm1::ShowIdle() {
  LabelSpeed->setText(QStringLiteral("Speed"));
  LabelStatus->setText(QStringLiteral("Status"));
  ProgressBar1->setValue(0);
  ProgressBar2->setValue(0);
  // The status label ends with the timers' current text.
  LabelStatus->setText(StatusTimers->StatusText());
  BitStart->setEnabled(true);
  BitFinal->setEnabled(false);
  MenuEnd->setEnabled(false);
  SetTrayImage(0);
  DialogController->offair();
}

// Called with false while a broadcast is starting or on air. It locks the connection, program and
// preset controls, and sets the menu's start and end entries opposite to each other.
void TForm1::EnableControls(bool e) {
  TFormGeneral* g = FormGeneral;
  for (QWidget* w : std::initializer_list<QWidget*>{
           g->EditServer, g->SpinPort, g->EditPassword, g->SpeedOfflineMode, g->GroupRadioType,
           g->ToggleTypeChange, g->BitWizard, g->ButtonDetectJam, g->TwitterBtn, g->CheckPublicServer,
           g->ComboPreset, g->BitLoad, g->BitRegister, g->BitDelete}) {
    w->setEnabled(e);
  }
  // Every PropGrid1 item follows the state, but in PropGrid2 only the four listed items and
  // Charset do.
  for (const QString& name : g->PropGrid1->ItemNames()) g->PropGrid1->SetReadOnly(name, !e);
  for (const char* name : {"DJ", "ICQ", "AIM", "IRC"}) g->PropGrid2->SetReadOnly(QLatin1String(name), !e);
  g->PropGrid2->SetItemEnabled(QStringLiteral("Charset"), e);
  g->PropGrid1->SelectFirstItem();
  g->PropGrid2->SelectFirstItem();
  // 放送終了 can also cancel a start that is still connecting.
  MenuStart->setEnabled(e);
  MenuEnd->setEnabled(!e);
  emit ControlsEnabled(e);
}

// Four paths. After shutdown the close is simply accepted. When already confirmed, no question is
// asked. With ConfirmClose set, up to two questions are asked. Otherwise a running broadcast is
// just ended. For example, with ConfirmClose set while on air, yes to the first question and no to
// the second ignores the close, and the broadcast continues.
void TForm1::closeEvent(QCloseEvent* event) {
  if (FShutdownDone) {
    event->accept();
    return;
  }
  if (FCloseConfirmed) {
    if (OnAir->Active()) {
      OnAir->ManualDisconnect = true;
      BitFinalClick();
    }
  } else if (ConfirmClose) {
    if (!Dialogs().AskYesNo(Msg("MSG_CONFIRM_EXIT"), Msg("MSG_CONFIRM"), TDialogService::TIcon::Question)) {
      event->ignore();
      return;
    }
    if (OnAir->Active()) {
      if (!Dialogs().AskYesNo(Msg("MSG_CONFIRM_EXIT2"), Msg("MSG_CONFIRM"), TDialogService::TIcon::Question)) {
        event->ignore();
        return;
      }
      BitFinalClick();
    }
  } else if (OnAir->Active()) {
    BitFinalClick();
  }
  event->accept();
  // Settings are saved after the stop request and before Shutdown stops the audio and the core.
  SaveSettings();
  Shutdown();
  if (TrayIcon1) TrayIcon1->hide();
}

// Runs once, guarded by FShutdownDone. Floating pages are docked first. The pad pointer and both
// sound players are released before the audio and the core stop. A process priority raised by
// relief mode is restored.
void TForm1::Shutdown() {
  if (FShutdownDone) return;
  DockFloatingPages();
  qApp->removeEventFilter(this);
  FSoundPads = nullptr;
  Timer1->stop();
  FBoardSound.reset();
  FWarningSound.reset();
  StopAudio();
  Core.Shutdown();
  // The raised priority never outlives the window.
  if (FReliefRaised) SetProcessPriority(FPriorityBefore);
  FReliefRaised = false;
  if (TrayWatch) TrayWatch->stop();
  FShutdownDone = true;
}
