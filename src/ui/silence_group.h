#pragma once
// The Advance page's dead-air controls: how quiet and for how long the master
// signal must be before it counts as silence, and what happens then (a
// warning, the end of the broadcast or of its save files) and when sound
// comes back (going on air again). The core acts on them; the page only
// shows them.

#include <QGroupBox>

class QCheckBox;
class QSpinBox;

class TSilenceGroup : public QGroupBox {
  Q_OBJECT
 public:
  explicit TSilenceGroup(QWidget* parent = nullptr);

  QSpinBox* SpinThreshold;  // dBFS
  QSpinBox* SpinSeconds;
  QCheckBox* CheckWarn;
  QCheckBox* CheckStopBroadcast;
  QCheckBox* CheckStopRecording;
  QCheckBox* CheckStartOnSound;
};
