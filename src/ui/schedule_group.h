#pragma once
// The Advance page's timed controls: scheduled start and end of a broadcast,
// reconnecting after an unintended end, and the end of the broadcast with the
// end of the player's list.

#include <QGroupBox>

class QCheckBox;
class QDateEdit;
class QSpinBox;
class QTimeEdit;

class TScheduleGroup : public QGroupBox {
  Q_OBJECT
 public:
  explicit TScheduleGroup(QWidget* parent = nullptr);

  QCheckBox* CheckAutoStart;
  QDateEdit* AutoStartDatePicker;
  QTimeEdit* AutoStartTimePicker;
  QCheckBox* CheckAutoEnd;
  QDateEdit* AutoEndDatePicker;
  QTimeEdit* AutoEndTimePicker;
  QCheckBox* CheckReconnect;  // "切れたら再接続"
  QSpinBox* SpinReconnect;    // seconds before the new start
  QCheckBox* CheckStopAtListEnd;
};
