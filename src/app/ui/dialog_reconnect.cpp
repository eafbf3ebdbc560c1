/*
 * Drives the reconnect countdown window entirely from TStatusTimers. The constructor ties the
 * timers' begun, count-shown and ended signals to the count label and to showing or hiding the
 * window. The tick, count and counting members pass straight through to the timers. Every way the
 * dialog closes goes through done(), which cancels the countdown in the timers before the dialog
 * itself closes.
 */
#include "app/ui/dialog_reconnect.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/status_timers.h"

TDialogReconnect::TDialogReconnect(TStatusTimers& timers, QWidget* parent) : QDialog(parent), FTimers(timers) {
  setWindowTitle(QStringLiteral("再接続"));
  Label1 = new QLabel(QStringLiteral("あと"), this);
  Label2 = new QLabel(QStringLiteral("0"), this);
  Label3 = new QLabel(QStringLiteral("秒"), this);
  ButtonCancel = new QPushButton(QStringLiteral("キャンセル"), this);

  auto* count = new QHBoxLayout;
  count->addStretch();
  count->addWidget(Label1);
  count->addWidget(Label2);
  count->addWidget(Label3);
  count->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(count);
  layout->addWidget(ButtonCancel, 0, Qt::AlignHCenter);

  connect(ButtonCancel, &QPushButton::clicked, this, &TDialogReconnect::ButtonCancelClick);
  // The count is set before show(), so the window never opens with the previous countdown's
  // number.
  connect(&FTimers, &TStatusTimers::ReconnectBegun, this, [this](int seconds) {
    Label2->setText(QString::number(seconds));
    show();
  });
  connect(&FTimers, &TStatusTimers::ReconnectCountShown, this,
          [this](int seconds) { Label2->setText(QString::number(seconds)); });
  connect(&FTimers, &TStatusTimers::ReconnectEnded, this, &QWidget::hide);
}

void TDialogReconnect::Timer1Timer() { FTimers.ReconnectTick(); }
void TDialogReconnect::ButtonCancelClick() { reject(); }
int TDialogReconnect::FCount() const { return FTimers.ReconnectCount(); }
bool TDialogReconnect::Counting() const { return FTimers.ReconnectCounting(); }

// The cancel button's reject(), Escape and accept() all end here, so the timers' countdown is
// cancelled however the dialog is dismissed.
void TDialogReconnect::done(int result) {
  FTimers.CancelReconnect();
  QDialog::done(result);
}
