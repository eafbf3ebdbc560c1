/*
 * Builds the scheduling group: start and end check boxes each followed by a date and a time
 * editor, a reconnect check box with a delay in seconds, and the list-end box across the last row
 * of a four-row grid. The widgets are public members, so this file only gives them their starting
 * values and places.
 */
#include "ui/schedule_group.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTimeEdit>

TScheduleGroup::TScheduleGroup(QWidget* parent) : QGroupBox(QStringLiteral("予約と再接続"), parent) {
  // Read once so that all four editors start from the same moment.
  const QDateTime now = QDateTime::currentDateTime();
  auto makeDate = [&] {
    auto* e = new QDateEdit(now.date(), this);
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    return e;
  };
  auto makeTime = [&] {
    // Seconds are dropped, so a start at 14:37:52 shows as 14:37:00.
    auto* e = new QTimeEdit(QTime(now.time().hour(), now.time().minute()), this);
    e->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return e;
  };
  CheckAutoStart = new QCheckBox(QStringLiteral("予約開始"), this);
  AutoStartDatePicker = makeDate();
  AutoStartTimePicker = makeTime();
  CheckAutoEnd = new QCheckBox(QStringLiteral("予約終了"), this);
  AutoEndDatePicker = makeDate();
  AutoEndTimePicker = makeTime();
  CheckReconnect = new QCheckBox(QStringLiteral("切れたら再接続"), this);
  SpinReconnect = new QSpinBox(this);
  // The reconnect delay runs from 0 to 3600 seconds and starts at 10.
  SpinReconnect->setRange(0, 3600);
  SpinReconnect->setValue(10);
  CheckStopAtListEnd = new QCheckBox(QStringLiteral("プレイリストの最後で放送を終了"), this);
  CheckStopAtListEnd->setToolTip(
      QStringLiteral("インターナルのプレイヤーがリストの最後の曲を終えたら放送を終えます"));

  auto* grid = new QGridLayout(this);
  grid->addWidget(CheckAutoStart, 0, 0);
  grid->addWidget(AutoStartDatePicker, 0, 1);
  grid->addWidget(AutoStartTimePicker, 0, 2);
  grid->addWidget(CheckAutoEnd, 1, 0);
  grid->addWidget(AutoEndDatePicker, 1, 1);
  grid->addWidget(AutoEndTimePicker, 1, 2);
  grid->addWidget(CheckReconnect, 2, 0);
  grid->addWidget(SpinReconnect, 2, 1);
  grid->addWidget(new QLabel(QStringLiteral("秒後"), this), 2, 2);
  // Spans all three columns of row 3.
  grid->addWidget(CheckStopAtListEnd, 3, 0, 1, 3);
}
