#include "app/ui/form1.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDeadlineTimer>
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
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <sys/resource.h>

#include <cstdio>

#include "app/app_error.h"
#include "app/encoder_engine.h"
#include "app/on_air_control.h"
#include "app/settings_store.h"
#include "app/startup_listener.h"
#include "platform/service_hosts.h"
#include "general/server_list.h"
#include "app/thread_syncs.h"
#include "app/ui/error_dialog.h"
#include "app/ui/floating_page.h"
#include "app/ui/status_timers.h"
#include "audio/audio_system.h"
#include "audio/live_mute_mirror.h"
#include "audio/ui/dialog_controller.h"
#include "encode/acm_broadcast.h"
#include "encode/acm_enc.h"
#include "encode/ui/acm_page.h"
#include "encode/ui/dialog_acm_mp3.h"
#include "app/ui/widget_dialog_service.h"
#include "ui/prop_grid.h"
#include "ui/radio_group.h"

namespace {

const QStringList kPageNames = {
    QStringLiteral("ジェネラル"),       QStringLiteral("アドバンス"), QStringLiteral("ストリーム"),
    QStringLiteral("インターナル"),     QStringLiteral("ライブエフェクト"), QStringLiteral("サウンド"),
    QStringLiteral("スコープ"),         QStringLiteral("モニタリング"), QStringLiteral("ツール")};

// Tray image 0 (idle) and 1 (on air): a round lamp, grey or red.
QIcon TrayImage(int index) {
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

TForm1::TForm1(const QString& programDir, std::unique_ptr<TDialogService> dialogs, QWidget* parent)
    : QMainWindow(parent), ProgramDir(programDir) {
  setWindowTitle(QStringLiteral("ほしなぎキャスト"));
  ErrorDialog = new TErrorDialog(this);
  Dialogs = dialogs ? std::move(dialogs) : std::make_unique<TWidgetDialogService>(this, ErrorDialog);

  Messages.LoadFromFile(QDir(ProgramDir).filePath(QStringLiteral("Messages.ini")));
  CreatePages();
  CreateControls();
  CreateMenus();
  CreateTray();
  CreateMeters();

  OnAir = new TOnAirControl(this, Dialogs.get(), &Messages, this);
  OnAir->LoadMountDictionary(QDir(ProgramDir).filePath(QStringLiteral("MountDictionary.ini")));
  ThreadSyncs = new TThreadSyncs(&SinkState, OnAir, this);
  CreateEncoder();
  StatusTimers = new TStatusTimers(this);
  StatusTimers->ConnectAdvancePage(FormAdvance);
  StatusTimers->ConnectStreamPage(FormStream);
  StartAudio();
  ShowIdle();

  // Settings, the server list, presets and the update check.
  SettingsWritable = TSettingsStore::ProbeWritable(ProgramDir);
  FormGeneral->Setup(ProgramDir, SettingsWritable, [this](const QString& key) { return Messages.Text(key); });
  FormGeneral->SetServerList(TServerList::Load(QDir(ProgramDir).filePath(QStringLiteral("Servers.ini"))));
  LoadSettings();
  IdTCPDummyServer = new TStartupListener(TStartupListener::kPort, this);
  KThdComp3 = new TUpdateChecker(this);
  UpdateUrl = QUrl(QString::fromLatin1(hosts::kUpdateVersionUrl));
  connect(KThdComp3, &TUpdateChecker::Found, this, &TForm1::UpdateCheckFound);
  connect(KThdComp3, &TUpdateChecker::Failed, this, [this] { VerSameShow = false; });
  VerSameShow = false;
  if (IsBetaVersion(QString::fromLatin1(kProgramVersionText))) NotVerCheck = true;
  if (!NotVerCheck) QTimer::singleShot(0, this, [this] { StartUpdateCheck(false); });
  // The second phase comes first in the event loop, before anything queued
  // after construction; a window shown meanwhile (the usual case) also opens
  // the start-up listener then, and one never shown (unattended runs) starts all the same.
  PostFormShowed();
  qApp->installEventFilter(this);
}

TForm1::~TForm1() {
  if (OnAir->Connected()) {
    OnAir->ManualDisconnect = true;
    OnAir->FinalBroadcast();
  }
  Shutdown();
  // The on-air control goes first: its stop still talks to this window.
  delete OnAir;
  OnAir = nullptr;
}

void TForm1::CreatePages() {
  FormGeneral = new TFormGeneral;
  // The audio side comes first: the Advance and Live effect pages work on it.
  Audio = new TAudioSystem(this);
  LiveMute = new TLiveMuteMirror(Audio->Controls(), this);
  FormAdvance = new TFormAdvance(Audio->Controls(), *LiveMute);
  FormStream = new TFormStream;
  FormInternal = new TFormInternal;
  FormEffect = new TFormEffect(*Audio, *LiveMute, QDir(ProgramDir).filePath(QStringLiteral("Eq.ini")),
                               QFileInfo(ProgramDir).isWritable());
  FormSound = new TFormSound;
  FormGraph = new TFormGraph;
  FormMonitor = new TFormMonitor;
  FormTool = new TFormTool;
}

void TForm1::CreateEncoder() {
  auto engine = std::make_unique<TEncoderEngine>(ProgramDir, ThreadSyncs, Dialogs.get(), &Messages,
                                                 [this] { return FormStream->Choices(); });
  Encoder = engine.get();
  // The in-process engine adds itself to EnableEncode when its library loads.
  TCurrentModes modes = Encoder->Detect();
  CreateACM(&modes);
  Encoder->EnableEncode = modes;
  FormStream->ApplyDetection(modes);
  // An encoder that ends on air is an error of the broadcast, handled on the
  // main thread like any other (the broadcast ends, a reconnect may follow).
  Encoder->SetEncoderEndedHandler([this](const QString& text) {
    QMetaObject::invokeMethod(
        this, [this, text] { ApplicationEvents1Exception(std::make_exception_ptr(EAppError(text))); },
        Qt::QueuedConnection);
  });
  // The prefilter for rates below 44.1 kHz: the recording thread applies it
  // as soon as its tag is set, so the coefficients come first.
  Encoder->SetPrefilter([this](double cutoff) {
    TIIRCascader& filter = Audio->SoundFilterIIR();
    filter.SetTag(0);
    if (cutoff <= 0) return;
    filter.SetFilterType(TIIRFilterType::iftLPF);
    filter.SetFc1(cutoff);
    filter.Ready();
    filter.SetTag(1);
  });
  SetMasterSignalSink(Encoder->MasterSink());
  connect(this, &TForm1::ControlsEnabled, FormStream, &TFormStream::EnableControls);
  SetEncoderSeam(std::move(engine));
}

void TForm1::CreateACM(TCurrentModes* modes) {
  try {
    ACM = std::make_unique<TACMEnc>(ProgramDir);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tavirel: ACM encoder: %s\n", e.what());
    ACM.reset();
  }
  if (ACM && !ACM->Loaded()) std::fprintf(stderr, "tavirel: ACM encoder: %s\n", qPrintable(ACM->LoadError()));
  if (!TACMPage::Attach(FormStream, ACM.get(), &Encoder->Relay(), modes, 0)) return;

  TInProcessEncoderHooks hooks;
  hooks.Setup = [this](TStreamFormat* format, int* rate, QString* key) {
    return TACMBroadcast::Setup(ACM.get(), FormStream->ListACM->currentRow(), format, rate, key);
  };
  hooks.Start = [this] {
    if (TACMBroadcast::Start(ACM.get(), nullptr)) return true;
    Dialogs->ShowBox(Msg("MSG_INVALID_QUERY"), Msg("MSG_ERROR"), TDialogService::TIcon::Error);
    return false;
  };
  // The engine has already taken the master signal away from the encoder.
  hooks.Stop = [this] { TACMBroadcast::Stop(ACM.get(), nullptr); };
  hooks.Input = ACM.get();
  Encoder->SetInProcessEncoder(std::move(hooks));
  connect(FormStream, &TFormStream::ACMChangeRequested, this, [this] {
    TDialogACMMP3 dialog(this);
    dialog.exec();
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
  AdvPolyList1->setFixedWidth(AdvPolyList1->sizeHintForColumn(0) + 24);
  side->addWidget(header);
  side->addWidget(AdvPolyList1);
  sideBox->setFixedWidth(AdvPolyList1->width());

  PageControl1 = new QStackedWidget(central);
  FPages = {FormGeneral, FormAdvance, FormStream, FormInternal, FormEffect,
            FormSound,   FormGraph,   FormMonitor, FormTool};
  for (QWidget* page : FPages) {
    auto* panel = new QWidget(PageControl1);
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
    PageControl1->addWidget(panel);
    FormPanels << panel;
    FormPanelCaptions << caption;
  }
  connect(AdvPolyList1, &QListWidget::currentRowChanged, PageControl1, [this](int row) {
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

  auto* top = new QHBoxLayout;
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
  MenuHelp = PopupMenu->addAction(QStringLiteral("ヘルプ(&H)..."));
  MenuVersion = PopupMenu->addAction(QStringLiteral("バージョン情報(&V)..."));
  PopupMenu->addSeparator();
  MenuExit = PopupMenu->addAction(QStringLiteral("終了(&X)"), this, &QWidget::close);
  TrayIcon1 = new QSystemTrayIcon(this);
  TrayIcon1->setContextMenu(PopupMenu);
  TrayIcon1->setToolTip(QStringLiteral("ほしなぎキャスト"));
  connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::DoubleClick) TrayIcon1DblClick();
  });
  SetTrayImage(0);
  if (QSystemTrayIcon::isSystemTrayAvailable()) TrayIcon1->show();
}

void TForm1::SetTrayImage(int index) {
  TrayIcon1->setIcon(TrayImage(index));
  TrayIcon1->setProperty("imageIndex", index);
}

void TForm1::SetEncoderSeam(std::unique_ptr<TEncoderSeam> seam) { OnAir->SetEncoderSeam(std::move(seam)); }

TSinkPort* TForm1::Sink() const { return FShutdownDone ? nullptr : ThreadSyncs; }

void TForm1::BitStartClick() {
  try {
    OnAir->StartBroadcast();
  } catch (...) {
    ApplicationEvents1Exception(std::current_exception());
  }
}

void TForm1::BitFinalClick() {
  try {
    OnAir->BitFinalClick();
  } catch (...) {
    ApplicationEvents1Exception(std::current_exception());
  }
}

void TForm1::TrayIcon1DblClick() {
  if (isVisible()) {
    hide();
  } else {
    showNormal();
    raise();
    activateWindow();
  }
}

void TForm1::SpeedReliefClick() {
  // A refused raise (no privilege) is not an error: the program keeps its priority.
  setpriority(PRIO_PROCESS, 0, SpeedRelief->isChecked() ? -10 : 0);
}

void TForm1::ApplicationEvents1Exception(std::exception_ptr error) { OnAir->HandleError(error); }

TProgramSnapshot TForm1::ReadProgram() {
  TProgramSnapshot p;
  TPropGrid* g1 = FormGeneral->PropGrid1;
  TPropGrid* g2 = FormGeneral->PropGrid2;
  p.Title = g1->Value(QStringLiteral("Title"));
  p.Genre = g1->Value(QStringLiteral("Genre"));
  p.Explain = g1->Value(QStringLiteral("Explain"));
  p.URL = g1->Value(QStringLiteral("URL"));
  p.Mount = g1->Value(QStringLiteral("Mount"));
  p.DJ = g2->Value(QStringLiteral("DJ"));
  p.Charset = g2->Value(QStringLiteral("Charset"));
  p.ICQ = g2->Value(QStringLiteral("ICQ"));
  p.AIM = g2->Value(QStringLiteral("AIM"));
  p.IRC = g2->Value(QStringLiteral("IRC"));
  p.Server = FormGeneral->EditServer->currentText();
  p.Port = FormGeneral->SpinPort->value();
  p.Password = FormGeneral->EditPassword->text();
  p.Type = FormGeneral->GroupRadioType->ItemIndex();
  p.PublicServer = FormGeneral->CheckPublicServer->isChecked();
  p.OfflineMode = FormGeneral->SpeedOfflineMode->isChecked();
  return p;
}

void TForm1::WriteMount(const QString& mount) { FormGeneral->PropGrid1->SetValue(QStringLiteral("Mount"), mount); }

void TForm1::ShowOnAir() {
  BitStart->setEnabled(false);
  BitFinal->setEnabled(true);
  SetTrayImage(1);
  DialogController->onair();
}

void TForm1::ShowIdle() {
  LabelSpeed->setText(QStringLiteral("Speed"));
  LabelStatus->setText(QStringLiteral("Status"));
  ProgressBar1->setValue(0);
  ProgressBar2->setValue(0);
  BitStart->setEnabled(true);
  BitFinal->setEnabled(false);
  SetTrayImage(0);
  DialogController->offair();
}

void TForm1::EnableControls(bool e) {
  TFormGeneral* g = FormGeneral;
  for (QWidget* w : std::initializer_list<QWidget*>{
           g->EditServer, g->SpinPort, g->EditPassword, g->SpeedOfflineMode, g->GroupRadioType,
           g->ToggleTypeChange, g->BitWizard, g->ButtonDetectJam, g->TwitterBtn, g->CheckPublicServer,
           g->ComboPreset, g->BitLoad, g->BitRegister, g->BitDelete}) {
    w->setEnabled(e);
  }
  for (const QString& name : g->PropGrid1->ItemNames()) g->PropGrid1->SetReadOnly(name, !e);
  for (const char* name : {"DJ", "ICQ", "AIM", "IRC"}) g->PropGrid2->SetReadOnly(QLatin1String(name), !e);
  g->PropGrid2->SetItemEnabled(QStringLiteral("Charset"), e);
  g->PropGrid1->SelectFirstItem();
  g->PropGrid2->SelectFirstItem();
  MenuStart->setEnabled(e);
  MenuEnd->setEnabled(!e);
  emit ControlsEnabled(e);
}

void TForm1::SetStatusText(const QString& text) { LabelStatus->setText(text); }

void TForm1::closeEvent(QCloseEvent* event) {
  if (FShutdownDone) {
    event->accept();
    return;
  }
  if (FCloseConfirmed) {
    if (OnAir->Connected()) {
      OnAir->ManualDisconnect = true;
      BitFinalClick();
    }
  } else if (ConfirmClose) {
    if (!Dialogs->AskYesNo(Msg("MSG_CONFIRM_EXIT"), Msg("MSG_CONFIRM"), TDialogService::TIcon::Question)) {
      event->ignore();
      return;
    }
    if (OnAir->Connected()) {
      if (!Dialogs->AskYesNo(Msg("MSG_CONFIRM_EXIT2"), Msg("MSG_CONFIRM"), TDialogService::TIcon::Question)) {
        event->ignore();
        return;
      }
      BitFinalClick();
    }
  } else if (OnAir->Connected()) {
    BitFinalClick();
  }
  event->accept();
  SaveSettings();
  Shutdown();
  if (TrayIcon1) TrayIcon1->hide();
}

void TForm1::Shutdown() {
  if (FShutdownDone) return;
  DockFloatingPages();
  qApp->removeEventFilter(this);
  FSoundPads = nullptr;
  Timer1->stop();
  StatusTimers->StopAll();
  StopAudio();
  // Wait for the capture buffers the sink has not handled yet, without
  // waiting forever on a stalled producer.
  const QDeadlineTimer deadline(2500);
  while (SinkState.SyncCounter.load() > 0 && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(5);
  }
  ThreadSyncs->Close();
  FShutdownDone = true;
}
