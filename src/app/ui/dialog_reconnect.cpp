#include "app/ui/dialog_reconnect.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TDialogReconnect::TDialogReconnect(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("再接続"));
  Label1 = new QLabel(QStringLiteral("あと"), this);
  Label2 = new QLabel(QStringLiteral("0"), this);
  Label3 = new QLabel(QStringLiteral("秒"), this);
  ButtonCancel = new QPushButton(QStringLiteral("キャンセル"), this);
  Timer1 = new QTimer(this);
  Timer1->setInterval(1000);

  auto* count = new QHBoxLayout;
  count->addStretch();
  count->addWidget(Label1);
  count->addWidget(Label2);
  count->addWidget(Label3);
  count->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(count);
  layout->addWidget(ButtonCancel, 0, Qt::AlignHCenter);

  connect(Timer1, &QTimer::timeout, this, &TDialogReconnect::Timer1Timer);
  connect(ButtonCancel, &QPushButton::clicked, this, &TDialogReconnect::ButtonCancelClick);
}

void TDialogReconnect::Begin(int seconds) {
  FCountdown.Begin(seconds);
  Label2->setText(QString::number(seconds));
  if (CountShown) CountShown(seconds);
  show();
  Timer1->start();
}

void TDialogReconnect::Timer1Timer() {
  const TReconnectCountdown::TStep step = FCountdown.Tick();
  if (step.action == TReconnectCountdown::TAction::Show) {
    Label2->setText(QString::number(step.count));
    if (CountShown) CountShown(step.count);
    return;
  }
  Timer1->stop();
  if (step.action != TReconnectCountdown::TAction::Start) return;
  hide();
  // A start that fails again comes back here through the stop with a new
  // countdown, so the loop ends only with success or the cancel button.
  if (StartBroadcast) StartBroadcast();
}

void TDialogReconnect::ButtonCancelClick() { reject(); }

void TDialogReconnect::done(int result) {
  Timer1->stop();
  FCountdown.Cancel();
  QDialog::done(result);
}
