#pragma once
// The Monitoring page ("モニタリング"): a view of TListenerMonitor. Three bar
// gauges with their numbers (current, cumulative and maximum listeners, range
// 0..200, larger counts fill the gauge), the Ladio-index indicator, the time
// on air, the graph of the last hour with its legend, and the switch that
// keeps the last counts after a broadcast ends.

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class TListenerMonitor;
class TListenerPoll;
class TMonitorGraph;

class TFormMonitor : public QWidget {
  Q_OBJECT
 public:
  // A view of a monitor owned elsewhere (the broadcast core).
  explicit TFormMonitor(TListenerMonitor& monitor, QWidget* parent = nullptr);
  // A page with a monitor and poll of its own, owned by the page.
  explicit TFormMonitor(QWidget* parent = nullptr);

  TListenerMonitor& Monitor() const { return FMonitor; }

  QProgressBar *GaugeListener, *GaugeTotalListener, *GaugeMAXListener;
  QLabel *LabelListener, *LabelTotalListener, *LabelMAXListener;
  QRadioButton* RadioIndex;
  QLineEdit* EditTime;
  TMonitorGraph* XYGraph1;
  QCheckBox* CheckReset;

  // "放送終了後にリセットしない" toggled: the monitor keeps or resets the last counts off air.
  void CheckResetClick();
  // Shows the monitor's current state.
  void MonitorChanged();

 private:
  TListenerMonitor* OwnMonitor();
  void Build();
  TListenerPoll* FOwnPoll = nullptr;
  TListenerMonitor& FMonitor;
};
