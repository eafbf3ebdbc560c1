#pragma once
// The main window: side list and the nine pages, the on-air buttons and
// status, device choice, tray icon and menus. A view of the broadcast core
// (TBroadcastCore): it shows the core's state, hands its pages the parts of
// the core each needs, and calls the core's operations. The pointers to the
// core's parts below are for the views and tests; the core owns them.

#include <QMainWindow>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>

#include "app/dialog_service.h"
#include "app/message_table.h"
#include "app/settings_binder.h"
#include "app/sink_state.h"
#include "app/update_check.h"
#include "app/ui/form1_pages.h"
#include "platform/program_info.h"
#include "community/announce_plan.h"
#include "community/announce_targets.h"
#include "community/fediverse_settings.h"
#include "ui/wizard_relay_list.h"
#include "audio/meter_tick.h"
#include "audio/ui/meter_board.h"
#include "encode/sink_port.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QScrollArea;
class TDialogDataFlow;
struct TDataFlowState;
class QPushButton;
class QStackedWidget;
class QSystemTrayIcon;
class QTimer;
class TDialogController;
class TDialogReconnect;
class TDialogOffline;
class TDialogSelectLoopback;
class TFormBBS;
class TAnnounceTimer;
class TDialogWizard;
struct TWizardChoices;
struct TWizardCompletion;
class TMusicGauge;
class QToolButton;
class QVBoxLayout;
class TACMEnc;
class TBroadcastCore;
class TEncoderEngine;
class TErrorDialog;
class TFloatingPage;
class TOnAirControl;
class TStartupListener;
class TUpdateChecker;
class TAudioSystem;
class TLiveMuteMirror;
class TPauseKeyFilter;
class TPcmSink;
class TStatusTimers;
class TSoundPadKeys;
class QKeyEvent;
class TThreadSyncs;
class TFilePlayer;
class TWarningSound;

class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  // A view of `core`, which must outlive it. dialogs: the boxes to use;
  // nullptr for real message boxes (tests pass a scripted service); the core
  // takes them over.
  explicit TForm1(TBroadcastCore& core, std::unique_ptr<TDialogService> dialogs = nullptr,
                  QWidget* parent = nullptr);
  // A window with a core of its own, made for the program directory
  // `programDir` (tests, and a window used on its own).
  explicit TForm1(const QString& programDir, std::unique_ptr<TDialogService> dialogs = nullptr,
                  QWidget* parent = nullptr);
  ~TForm1() override;

  // Where producers on any thread post their blocks; nullptr once shutdown
  // has closed the sink.
  TSinkPort* Sink() const;

  // Handlers named after their controls.
  void BitStartClick();
  void BitFinalClick();
  void TrayIcon1DblClick();
  void SpeedReliefClick();
  // Menu and tray items.
  void MenuHelpClick();         // "ヘルプ(&H)...": help/index.html in the desktop's browser
  void V1Click();               // "バージョン情報(&V)..."
  void MenuHelpEncoderClick();  // "エンコーダエンジンについて(&E)..."
  void MenuDataFlowClick();     // "データフローダイアグラム(&D)..."
  void MenuServersClick();      // "送信先サーバー(&S)..."
  void MenuGadgetMessageClick();  // "一言メッセージ(&M)..." (Ctrl+M anywhere in the program)

  // Where help and web pages open (the desktop's browser); tests replace it.
  std::function<bool(const QUrl&)> OpenUrl;
  // Sets the process's nice value; 0, or the errno of a refusal. Tests replace it.
  std::function<int(int nice)> SetProcessPriority;
  // The data-flow diagram while it exists (created on first use).
  TDialogDataFlow* DialogDataFlow = nullptr;
  TDataFlowState DataFlowState() const;
  // The throughput bar's maximum (bytes per second) for a stream of `kbps`
  // (0: unknown): twice the stream's rate, so bursts show without clipping.
  static int ThroughputRange(int kbps);
  // Brings a remembered size and position onto the screen at hand.
  void FitOnScreen();
  // Recording device list ("更新") and choice.
  void DevReloadButtonClick();
  void DevComboChange();
  // The meter tick (every 70 ms once start-up has finished).
  void Timer1Timer();

  // The application-level error handler (every exception that escapes an
  // event handler, and the sink's error message). Never throws.
  void ApplicationEvents1Exception(std::exception_ptr error);

  // Stops every source of work and waits (at most 2.5 s, pumping events) for
  // the sink's backlog; then closes the sink. Runs once; the close handler
  // and the unattended exit call it.
  void Shutdown();

  // The Ladio relay servers for the setup wizard (called on a worker thread).
  TRelayListSource RelayListSource = [](const std::atomic<bool>&) { return std::vector<TWizardRelay>{}; };

  // Asks before closing (off for unattended runs).
  bool ConfirmClose = true;
  // A start without settings opens the setup wizard once the pages are in
  // (the program's own window only; tests and unattended runs leave it off).
  bool OfferWizardAtFirstStart = false;
  // No settings file was there when the settings were loaded.
  bool FirstStart() const { return FFirstStart; }
  // The setup wizard, made the first time it is opened and kept until exit.
  TDialogWizard* Wizard() const;
  void OpenWizard();

  // The programme as the General page shows it now.
  TProgramInfo ReadProgram() const;
  // What the on-air control shows, as the core reports it.
  void ShowOnAir();
  void ShowIdle();
  void EnableControls(bool enable);

 private:
  std::unique_ptr<TBroadcastCore> FOwnCore;  // only for a window made with a program directory

 public:
  TBroadcastCore& Core;
  TDialogService& Dialogs() const;
  const QString ProgramDir;
  const TMessageTable& Messages;
  TSinkState& SinkState;
  TOnAirControl* const OnAir;
  TThreadSyncs* const ThreadSyncs;
  TErrorDialog* ErrorDialog = nullptr;
  // Throughput, listening address, schedule and reconnect (Timer2..Timer8).
  TStatusTimers* const StatusTimers;
  // Capture, mixers, filters and the processing chain; the live mute shown on three pages.
  TAudioSystem* const Audio;
  TLiveMuteMirror* const LiveMute;
  TPauseKeyFilter* PauseKeyFilter = nullptr;
  TEncoderEngine* const Encoder;
  // The in-process MP3 encoder; null when it could not be created.
  TACMEnc* const ACM;
  TDialogReconnect* DialogReconnect = nullptr;  // shows the reconnect countdown
  TDialogSelectLoopback* DialogSelectLoopback = nullptr;  // the virtual mix's device choice

  // Pages, in tab order.
  TFormGeneral* FormGeneral = nullptr;
  TFormAdvance* FormAdvance = nullptr;
  TFormStream* FormStream = nullptr;
  TFormInternal* FormInternal = nullptr;
  TFormEffect* FormEffect = nullptr;
  TFormSound* FormSound = nullptr;
  TFormGraph* FormGraph = nullptr;
  TFormMonitor* FormMonitor = nullptr;
  TFormTool* FormTool = nullptr;

  // Controls.
  QListWidget* AdvPolyList1;
  QStackedWidget* PageControl1;
  // One scroll area per page, in tab order (the tabs of PageControl1): a page
  // larger than the screen scrolls, each keeping its own position.
  QList<QScrollArea*> PageScrolls;
  QList<QWidget*> FormPanels;  // one host panel per page (inside its scroll area), in tab order
  // Each panel's "フロート中です", shown while its page floats.
  QList<QLabel*> FormPanelCaptions;
  // Slot for the level meters (MusicGauge1/MusicGauge2 and their scale): the
  // meter code fills MeterLayout; empty until then.
  QWidget* MeterPanel;
  QVBoxLayout* MeterLayout;
  TMusicGauge* MusicGauge1 = nullptr;  // left channel
  TMusicGauge* MusicGauge2 = nullptr;  // right channel
  QTimer* Timer1 = nullptr;
  TDialogController* DialogController = nullptr;  // the hand controller
  QLabel* LabelStatus;
  QLabel* LabelServers;  // the servers of a broadcast that goes to several
  QLabel* LabelSpeed;
  QProgressBar* ProgressBar1;
  QProgressBar* ProgressBar2;
  QPushButton* BitStart;
  QPushButton* BitFinal;
  QToolButton* SpeedRelief;
  QLineEdit* EditCast;
  QComboBox* DevCombo;
  QPushButton* DevReloadButton;
  QPushButton* BitFloat;
  QSystemTrayIcon* TrayIcon1;
  QMenu* PopupMenu;
  QAction* MenuStart;
  QAction* MenuEnd;
  QAction* MenuHandController;
  QAction* MenuMainForm;
  QAction* MenuHelp;
  QAction* MenuVersion;
  QAction* MenuExit;
  // Whether the desktop has a tray now (tests replace it); while it has none,
  // TrayWatch asks again every 2 s and ShowTrayWhenAvailable shows the icon
  // once there is one.
  std::function<bool()> TrayAvailable;
  QTimer* TrayWatch = nullptr;
  void ShowTrayWhenAvailable();
  // A balloon from the tray icon while the desktop shows it (tests replace it).
  std::function<void(const QString& title, const QString& text)> ShowBalloon;
  // The dead-air warning's tone, for the disc jockey only (tests replace it).
  std::function<void()> PlayWarningSound;

  // Settings ("settings.ini"): read once at start, written once at close when
  // the start-up probe found the program directory writable.
  void LoadSettings();
  // False when nothing was written (the core has told the user why).
  bool SaveSettings();
  const bool& SettingsWritable;

  // Start-up after construction. The second phase (FormShowed, message
  // 0x8800) is posted at once and runs from the event loop, after the first
  // show when the window is shown before it (FormShow opens the start-up
  // listener until then): capture opens on the chosen device and the delayed
  // initialisation follows, which puts the pages into their tabs and starts
  // the periodic timers, then emits Showed.
  void FormShow();
  void FormShowed();
  TStartupListener* IdTCPDummyServer = nullptr;
  // The pages are in their tabs (the delayed initialisation has run).
  bool PagesEmbedded() const { return FPagesEmbedded; }

  // "フロート": the active tab's page in a window of its own (given again:
  // back into its tab). Closing that window posts 0x8200, handled by
  // FormsCloseProc, which puts the page back.
  void BitFloatClick();
  void FormsCloseProc(TFloatingPage* window);
  // The window of the floating page of `tab`, or nullptr.
  TFloatingPage* FloatingPage(int tab) const;

  // Update check: automatic at start unless turned off or a beta version;
  // "バージョンアップの確認(&C)..." runs it on request.
  void StartUpdateCheck(bool requestedByUser);

  // "フォント変更(&F)...": the chosen font for every window.
  void ChangeFont();
  void ApplyFontText(const QString& text);

  // SIGTERM/SIGINT: close as if the user had answered Yes to every question.
  void CloseConfirmed();

  // The sound pads whose hot keys this window routes (the Sound page once it
  // exists; nullptr: none). Key releases anywhere in the program reach
  // ApplicationEvents1Message.
  void SetSoundPads(TSoundPadKeys* pads);
  void ApplicationEvents1Message(const QKeyEvent* key);

 signals:
  // The second start-up phase has run: the window is up.
  void Showed();
  // EnableControls ran; pages not known to this window (Stream page) lock or
  // unlock their own controls.
  void ControlsEnabled(bool enable);

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Construct(std::unique_ptr<TDialogService> dialogs);
  void CreatePages();
  void ConnectCore();
  void CreateControls();
  void CreateMenus();
  void CreateTray();
  void CreateMeters();
  void SetTrayImage(int index);
  QString Msg(const char* key) const { return Messages.Text(QLatin1String(key)); }

  void StartAudio();
  void StopAudio();
  void CreateReconnectDialog();

  bool FShutdownDone = false;
  bool FReliefRaised = false;     // the priority was raised and must be returned
  int FPriorityBefore = 0;        // the nice value to return to
  bool FUpdateRequested = false;  // the menu asked for the running update check
  void CreateMenuHandlers();
  void PostFormShowed();
  void DelayedInitialize();
  void DockFloatingPages();
  void UpdateInternalShowing();
  QList<QWidget*> FPages;  // in tab order
  QList<TFloatingPage*> FFloating;
  bool FFormShowedPosted = false;
  TSoundPadKeys* FSoundPads = nullptr;
  bool FPagesEmbedded = false;
  void BindSettings();
  void UpdateCheckFound(const TVersionFile& file);
  // The pages' controls, tied to the core's station model.
  TSettingsBinder FSettings;
  QString FFontText;
  bool FShownOnce = false;
  bool FPlaced = false;  // a size and place were remembered, or the window has been fitted once
  bool FCloseConfirmed = false;
  TMeterTick FMeterTick;
  TDialogOffline* FDialogOffline = nullptr;
  QPointer<TFormBBS> FBBS;  // the message board's window while it is open
  std::unique_ptr<TFilePlayer> FBoardSound;  // the board's last new-post sound
  std::unique_ptr<TWarningSound> FWarningSound;  // made on the first dead-air warning
  void CreateSilenceAlert();
  QPointer<TDialogWizard> FWizard;  // one wizard for the program's life
  bool FFirstStart = false;
  // The General and Stream pages' values, as the wizard starts from them.
  TWizardChoices CurrentWizardChoices() const;
  void OpenTwitterSettings();
  // The broadcast's announcement (tweet and Fediverse post) after a start.
  void CreateAnnouncements();
  TAnnounceTargets AnnounceTargets() const;
  TAnnounceTimer* FAnnounceTimer = nullptr;
  TAnnouncePlan FAnnouncePlan;
  QString FAnnounceMessage;  // what the DJ typed for %MESSAGE%
  QString FAnnounceDJ, FAnnounceDetailURL;  // from the directory's listing
  TFediverseSettings FFediverse;  // the second announcement target
  void ApplyWizard(const TWizardCompletion& done);
  void CreateWizard();
  TMeterBoard FMeterBoard;
};
