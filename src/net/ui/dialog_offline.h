#pragma once
// The offline mode window ("オフラインモード"): shows what the local relay
// receives and sends, plays the relayed stream as a listener would hear it,
// records it to a temporary file and plays that back. It exists for the
// duration of a broadcast started in offline mode; the relay it shows is
// owned by the caller and outlives it.
//
// Everything here runs on the main thread, except the opening of the live
// player, which runs on a thread of its own (opening waits for the relay's
// first second of stream) and hands its result back by a queued call.

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;
class QToolButton;
class TFilePlayer;
class TOfflineRelay;

class TDialogOffline : public QDialog {
  Q_OBJECT
 public:
  // `device`: the output device of the players (empty: the default one).
  explicit TDialogOffline(TOfflineRelay& relay, QWidget* parent = nullptr, std::string device = {});
  // Stops both players and the recording and deletes the recording's file.
  ~TDialogOffline() override;

  // The recording's file, kept for the whole program run (empty at start).
  static QString& RecordPath();

  // Message boxes; default: Qt's boxes over this window.
  std::function<void(const QString& text)> ShowMessage;

  QPushButton *BitPlay, *BitStop;
  QSpinBox* SpinQueue;
  QLabel *LabelReceive, *LabelPlaying;
  QProgressBar *ProgressBarReceive, *ProgressBarPlaying;
  QToolButton *SpeedRecord, *SpeedRecPlay;
  QLabel* Shape1;
  QPlainTextEdit* Memo;
  QTimer *Timer2, *Timer3;

  void BitPlayClick();
  void BitStopClick();
  void SpeedRecordClick();
  void SpeedRecPlayClick();
  void Timer2Timer();
  void Timer3Timer();

  bool PlayerStarting() const { return FStarting; }
  bool Playing() const;
  bool RecordPlaying() const;
  bool LampRed() const { return FLampRed; }

 private:
  void BuildLayout();
  void PlayerOpened(std::shared_ptr<TFilePlayer> player, const QString& error);
  void ApplySpeedRecord();
  void ApplySpeedRecPlay();
  void StopLivePlayer();
  void DeleteRecording();

  TOfflineRelay& FRelay;
  const std::string FDevice;
  std::shared_ptr<TFilePlayer> Stream;
  std::unique_ptr<TFilePlayer> RecordPlayStream;
  std::thread FOpener;
  bool FStarting = false;
  bool StopFlag = false;
  bool FLampRed = false;
};
