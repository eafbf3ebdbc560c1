#pragma once
// Runs the silence watch on the master signal four times a second and does
// what the settings ask when the air goes dead or sound comes back: a warning
// in the status line, the end of the broadcast or of its save files, a start
// on the first sound. Widget-free, so a run without a window does the same.
// Main thread.

#include <QObject>
#include <QString>
#include <functional>

#include "app/silence_watch.h"

class QTimer;

class TSilenceGuard : public QObject {
  Q_OBJECT
 public:
  struct THooks {
    std::function<TSilenceSettings()> Settings;
    std::function<int()> TakePeak;  // loudest master sample since the last call
    std::function<bool()> OnAir;    // connected (not starting)
    std::function<bool()> Idle;     // neither on air nor starting nor counting down
    std::function<void()> StartBroadcast;
    std::function<void()> StopBroadcast;
    std::function<void()> StopRecording;
    std::function<void(const QString&)> ShowWarning;  // empty text: take it away
  };

  // `clock` may be null (the system clock); it must outlive the guard.
  TSilenceGuard(THooks hooks, const TAppClock* clock = nullptr, QObject* parent = nullptr);

  void Start();
  // One reading; the timer calls it, tests may too.
  void Tick();
  // A broadcast began: its silence counts from now, and an old spell of
  // silence (with its warning) is over.
  void BroadcastStarted();
  // The warning shown now (empty: none).
  QString Warning() const { return FWarning; }
  // From the silence that lasted the set time on air until sound comes back
  // or a new broadcast begins.
  bool Silent() const { return FSilent; }
  static constexpr int kTickMs = 250;

 signals:
  // The silence lasted the set time: the warning is shown, the stops follow.
  void SilenceDetected(int seconds);
  void SoundReturned();
  void SilentChanged(bool silent);

 private:
  THooks FHooks;
  TSilenceWatch FWatch;
  QTimer* FTimer;
  QString FWarning;
  bool FSilent = false;

  void EndSilence();
};
