#pragma once
// The Internal page ("インターナル"): the internal player's playlist and
// transport, its gain, mute and listen level, the live mute, the call-audio
// receiver and the virtual mix. The player itself, the receiver and the
// virtual mix are logic objects; this page only shows and drives them.
// Main thread only.

#include <QWidget>
#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QScrollBar;
class QSlider;
class QTableView;
class QTimer;
class QToolButton;
class TAudioSystem;
class TDialogSelectLoopback;
class TInternalPlayer;
class TLiveMuteMirror;
class TPlaylistModel;
class TSkypeReceiver;
class TVirtualMix;

class TFormInternal : public QWidget {
  Q_OBJECT
 public:
  // `programDir` is where liborrin.so is looked for; `selectLoopback` is the
  // device dialog that lives from start-up to exit.
  TFormInternal(TAudioSystem& audio, TLiveMuteMirror& mirror, TInternalPlayer& player,
                TDialogSelectLoopback& selectLoopback, const QString& programDir, QWidget* parent = nullptr);
  ~TFormInternal() override;

  // Starts the position tick and the call-application check (end of start-up).
  void StartTimers();
  void StopTimers();

  // Whether a call application that can send its sound to the receiver is
  // running. None exists on this platform, so the default says no; the
  // button is enabled exactly while this holds.
  std::function<bool()> CallAppPresent = [] { return false; };
  // Whether Ctrl is held down right now (the device dialog's override).
  std::function<bool()> CtrlDown;
  // Runs the device dialog modally (replaceable for tests).
  std::function<void(TDialogSelectLoopback&)> RunSelectDialog;
  // The call-audio port (51460; tests choose a free one).
  quint16 CallPort;

  QTableView* ListView1;
  QToolButton *ToolIntlPlay, *ToolIntlStop, *ToolIntlPrev, *ToolIntlNext, *TooliTunes;
  QLabel* TimeLabel;
  QToolButton *ToolOpen, *ToolDelete, *ToolPlay, *ToolStop, *ToolCont, *ToolRepeat, *ToolUp, *ToolDown;
  QSlider* YTrackBar1;
  QLineEdit* EditSongData;
  QScrollBar* IntlPreScrollBar;
  QToolButton *BitIntlPreN, *SpeedInternalMute, *SpeedLiveMute;
  QSlider* InternalVolume;
  QToolButton* SkypeInButton;
  QScrollBar* ScrollDest;
  QProgressBar *MeterMyself, *MeterDestination;
  QToolButton* VirtualMixOn;
  QScrollBar* ScrollVMix;
  QProgressBar *MeterMyself2, *MeterMix;
  QTimer *Timer1, *Timer2;

  // Handlers.
  void ToolOpenClick();
  void DropFileTarget1Drop(const QStringList& paths);
  void ToolDeleteClick();
  void ToolUpClick();
  void ToolDownClick();
  void ToolPlayClick();
  void ToolIntlNextClick();
  void ToolIntlPrevClick();
  void YTrackBar1MouseUp();
  void Timer1Timer();
  void Timer2Timer();
  void SkypeInButtonClick();
  void VirtualMixOnClick();

  TSkypeReceiver& Skype() { return *FSkype; }
  TVirtualMix& VirtualMix() { return *FVirtualMix; }
  int SelectedRow() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildLayout();
  void ShowSongData();
  void SelectRow(int row);

  TAudioSystem& FAudio;
  TLiveMuteMirror& FMirror;
  TInternalPlayer& FPlayer;
  TDialogSelectLoopback& FSelectLoopback;
  TPlaylistModel* FModel;
  std::unique_ptr<TSkypeReceiver> FSkype;
  std::unique_ptr<TVirtualMix> FVirtualMix;
};
