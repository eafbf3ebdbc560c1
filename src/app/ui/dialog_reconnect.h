#pragma once
// "再接続": shows the reconnect countdown of the status timers after an
// unintended end of the broadcast; its button cancels it. Created once with
// the main window, only shown and hidden as the countdown runs.

#include <QDialog>

class QLabel;
class QPushButton;
class TStatusTimers;

class TDialogReconnect : public QDialog {
  Q_OBJECT
 public:
  explicit TDialogReconnect(TStatusTimers& timers, QWidget* parent = nullptr);

  // The countdown's tick and cancel, as the dialog's timer and button run them.
  void Timer1Timer();
  void ButtonCancelClick();

  int FCount() const;
  bool Counting() const;

  QLabel* Label1;  // "あと"
  QLabel* Label2;  // the count
  QLabel* Label3;  // "秒"
  QPushButton* ButtonCancel;

 protected:
  void done(int result) override;

 private:
  TStatusTimers& FTimers;
};
