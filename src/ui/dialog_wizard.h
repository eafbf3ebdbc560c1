#pragma once
// The setup wizard "カンタン設定ウィザード": server, programme information,
// audio compression, a calibration view (level meter and Lissajous figure),
// a connection test of the chosen server, and completion. It stores nothing:
// completing hands a TWizardCompletion to OnComplete (and the Completed
// signal), which the main window applies to the General and Stream pages.
// One instance for the program's lifetime, shown not modal and hidden on
// close: its values stay for the next showing. Seed() gives it the pages'
// values each time it is shown; only what the user changes in it is applied.

#include <QByteArray>
#include <QDialog>
#include <QTimer>
#include <array>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "ui/wizard_completion.h"
#include "ui/wizard_connection_test.h"
#include "ui/wizard_navigator.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSpinBox;
class QStackedWidget;
class TMusicGauge;
class TPaintBoxGrid;

// What the wizard needs from the rest of the program.
struct TWizardHooks {
  // The Ladio relay servers; called once on a worker thread at creation
  // (cancelled when the wizard is destroyed).
  TRelayListSource RelayList;
  // A new mount point ("/word1234"), as the on-air start makes one up.
  std::function<QString()> RandomMount;
  // The latest copy of the chosen signal (interleaved 16-bit stereo).
  std::function<QByteArray()> LatestSignal;
  // The chosen signal: 0 live input, 1 final output, 2 internal player.
  std::function<void(int)> SignalChoice;
  // True while the calibration page is on screen (the capture chain keeps the
  // copy only then).
  std::function<void(bool)> CalibrationActive;
  // Whether the Stream page offers MP3, Ogg Vorbis, AAC (its EncType1..3).
  std::array<bool, 3> EncodersEnabled{true, true, true};
  // "Genre.ini" of the program's folder.
  QString GenreFile;
};

class TDialogWizard : public QDialog {
  Q_OBJECT
 public:
  explicit TDialogWizard(TWizardHooks hooks, QWidget* parent = nullptr);
  ~TDialogWizard() override;

  // The pages' values as they stand.
  TWizardChoices Choices() const;
  // Puts the choices into the pages (the relay is chosen once the list is in).
  void SetChoices(const TWizardChoices& c);
  // The pages' values the wizard starts from: the first time they fill the
  // wizard; later only the parts the user has not changed follow them.
  void Seed(const TWizardChoices& now);
  const TWizardChoices& SeedChoices() const { return FSeed; }
  // The welcome page's line for a program started without settings.
  void ShowFirstStartNote(bool on);
  const TWizardNavigator& Navigator() const { return FNav; }
  bool RelayListLoaded() const { return FRelaysLoaded; }
  TWizardConnectionTest& ConnectionTest() { return FTest; }

  std::function<void(const TWizardCompletion&)> OnComplete;

  // Handlers.
  void CheckApplyClick();
  void ButtonNextClick();
  void ButtonPrevClick();
  void ButtonCompleteClick();
  void ButtonCloseClick();
  void RadioDestClick();
  void RadioEncClick();
  void EditDJChange();
  void BitMountRandomClick();
  void RadioLisaClick();
  void ButtonTestClick();
  // One step of the calibration display (Timer1 calls it every 100 ms).
  void Timer1Timer();
  bool Timer1Active() const { return Timer1.isActive(); }

  QLabel* Label1;
  QStackedWidget* Pages;
  // Page 0.
  QCheckBox *CheckApplyServer, *CheckApplyProgram, *CheckApplyAudio, *CheckApplyFix;
  QLabel* LabelFirstStart;
  // Page 1.
  QRadioButton *RadioDestLadio, *RadioIcecast, *RadioShoutcast;
  QComboBox* ComboLadioList;
  QLineEdit *EditIceServer, *EditIcePass, *EditSHOUTServer, *EditSHOUTPass;
  QSpinBox *SpinIcePort, *SpinSHOUTPort;
  QComboBox* ComboCharset;  // "UTF-8", "Shift-JIS"
  // Page 2.
  QLineEdit *EditTitle, *EditExplain, *EditURL, *EditMount, *EditDJ, *DisplayDJ;
  QComboBox* EditGenre;
  QPushButton* BitMountRandom;
  // Page 3.
  QRadioButton *RadioEncMP3, *RadioEncOgg, *RadioEncAAC;
  QComboBox *ComboSampleRate, *ComboChannel, *ComboQuality;
  // Page 4.
  TMusicGauge* MusicGauge1;
  TPaintBoxGrid* PaintBoxGrid1;
  QScrollBar* ScrollBar1;
  QRadioButton *RadioLisaLive, *RadioLisaLast, *RadioLisaPlayer;
  // Connection test page.
  QLabel* LabelTestTarget;
  QLabel* LabelTestResult;
  QPushButton* ButtonTest;
  // Buttons.
  QPushButton *ButtonClose, *ButtonPrev, *ButtonNext, *ButtonComplete;

 signals:
  void Completed(const TWizardCompletion& completion);
  // The relay list arrived from the worker (main thread).
  void RelayListReady();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QWidget* BuildWelcome();
  QWidget* BuildServer();
  QWidget* BuildProgram();
  QWidget* BuildAudio();
  QWidget* BuildCalibration();
  QWidget* BuildConnection();
  QWidget* BuildComplete();
  void ShowPage();
  void UpdateTimer();
  void SetRelays(std::vector<TWizardRelay> relays);
  void SelectRelay();
  void OnTestFinished(TWizardConnectionTest::TVerdict verdict, const QString& explanation);

  TWizardHooks FHooks;
  TWizardNavigator FNav;
  TWizardConnectionTest FTest;
  std::vector<TWizardRelay> FRelays;
  bool FRelaysLoaded = false;
  TWizardChoices FSeed;
  bool FSeeded = false;
  std::optional<TWizardRelay> FWantedRelay;  // to choose once the list is in
  bool FSettingChoices = false;               // SetChoices at work: no follow-up changes
  std::atomic<bool> FCancelRelays{false};
  QTimer Timer1;
  std::thread FRelayWorker;
};
