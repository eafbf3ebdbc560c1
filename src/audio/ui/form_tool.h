#pragma once
// The Tool page ("ツール"): gate, limiter and AGC of the live input with a
// level gauge, the subsonic (DC stop) switch, a test-tone oscillator, a
// decibel converter, save-now and the three-step forced termination.
//
// The gate, limiter and subsonic switch are read by the processing chain: the
// change handlers mirror them into TChainControls. The AGC is an effect on the
// current recording device. All handlers run on the main thread.

#include <QWidget>
#include <functional>
#include <memory>

#include "audio/oscillator.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;
class TAudioSystem;
class TDynamicAmplifier;
class TMusicGauge;
class TProcedureStream;

class TFormTool : public QWidget {
  Q_OBJECT
 public:
  // `writable`: the start-up probe's verdict on the program's folder.
  // `messageText`: the message table's text for a MSG_ key.
  TFormTool(TAudioSystem& audio, bool writable, std::function<QString(const QString&)> messageText,
            QWidget* parent = nullptr);
  ~TFormTool() override;

  // Saves the settings, the General page's preset file and "Eq.ini" (wired by
  // the main window); false when the save failed (whoever saved has said why).
  // Without it the save button reports completion only.
  std::function<bool()> SaveAll;
  // Ends the process at once, exit code 0, nothing saved; defaults to _Exit(0).
  std::function<void()> Terminate;
  // Message boxes; default: Qt's boxes over this page.
  std::function<void(const QString& text)> ShowMessage;
  std::function<void(const QString& text, const QString& caption)> ShowError;

  QCheckBox* CheckGate;
  QSlider* TrackGate;
  QCheckBox* CheckLimitter;
  QSlider* TrackLimitter;
  QCheckBox* CheckAGC;
  TMusicGauge* MusicGauge1;
  QToolButton* SpeedSubsonic;
  QLineEdit* EditHz;
  QComboBox* ComboWaveType;
  QSlider* TrackWaveVol;
  QToolButton* SpeedButton1;
  QLineEdit* EditdBSource;
  QLineEdit* EditAmpSource;
  QPushButton* BitBtn1;
  QToolButton *SpeedBom1, *SpeedBom2, *SpeedBom3;

  // Handlers. They also run when the settings load sets the controls, so the
  // chain sees the loaded positions without further calls.
  void CheckGateClick();
  void TrackGateChange();
  void CheckLimitterClick();
  void TrackLimitterChange();
  void SpeedSubsonicClick();
  void CheckAGCClick();
  void TrackWaveVolChange();
  void SpeedButton1Click();
  void EditdBSourceChange();
  void EditAmpSourceChange();
  void EditdBSourceEnter() { dBCriticalB = true; }
  void EditdBSourceExit() { dBCriticalB = false; }
  void EditAmpSourceEnter() { dBCriticalA = true; }
  void EditAmpSourceExit() { dBCriticalA = false; }
  void BitBtn1Click();
  void SpeedBom1Click();
  void SpeedBom2Click();
  void SpeedBom3Click();
  // After the recording device changed: a checked AGC goes onto the new
  // device (the old one, and the effect on it, are gone).
  void DeviceChanged();

  bool AgcAttached() const;
  TDynamicAmplifier* Agc() const;
  bool OscillatorOn() const { return WaveStream != nullptr; }
  TOscillator& Oscillator() { return FOscillator; }

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildLayout();

  TAudioSystem& FAudio;
  const bool FWritable;
  std::function<QString(const QString&)> FMessageText;
  TOscillator FOscillator;
  std::unique_ptr<TProcedureStream> WaveStream;
  bool dBCriticalA = false;  // the ratio box has the focus
  bool dBCriticalB = false;  // the dB box has the focus
  bool FConverting = false;  // one box is being written from the other
};
