#pragma once
// "再接続": counts down after an unintended end of the broadcast, then starts
// it again. Created once with the main window, only shown and hidden.

#include <QDialog>
#include <functional>

#include "app/reconnect_countdown.h"

class QLabel;
class QPushButton;
class QTimer;

class TDialogReconnect : public QDialog {
  Q_OBJECT
 public:
  explicit TDialogReconnect(QWidget* parent = nullptr);

  // Shows the dialog with `seconds` left and starts the timer.
  void Begin(int seconds);
  // One tick: at 0 or less the timer stops, the dialog closes and
  // StartBroadcast runs; otherwise the count goes down and is shown.
  void Timer1Timer();
  void ButtonCancelClick();

  int FCount() const { return FCountdown.Count(); }
  bool Counting() const { return FCountdown.Running(); }

  // The new start (the main window's StartBroadcast with its error handling).
  std::function<void()> StartBroadcast;
  // Each shown count, for the main window's status line.
  std::function<void(int)> CountShown;

  QLabel* Label1;  // "あと"
  QLabel* Label2;  // the count
  QLabel* Label3;  // "秒"
  QPushButton* ButtonCancel;
  QTimer* Timer1;

 protected:
  void done(int result) override;

 private:
  TReconnectCountdown FCountdown;
};
