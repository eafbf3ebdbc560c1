#pragma once
// The main window's status and time-driven timers: throughput while on air
// (Timer3), the scheduled start and end (Timer5), the listening address
// (Timer6), the one-time taskbar set-up (Timer8), and the reconnect after an
// unintended end. Also keeps LabelStatus telling which state the connection
// is in and why it ended. Main thread.

#include <QObject>
#include <QString>
#include <functional>

#include "app/app_clock.h"
#include "app/send_stall_watch.h"
#include "app/throughput_meter.h"

class QTimer;
class TDialogReconnect;
class TForm1;
class TMetaDataGroup;
class TScheduleGroup;

class TStatusTimers : public QObject {
  Q_OBJECT
 public:
  // `clock` may be null (the system clock); it must outlive this object.
  TStatusTimers(TForm1* form, const TAppClock* clock = nullptr);
  ~TStatusTimers() override;

  // The Advance page's groups, once the page has them (both may stay null).
  void SetAdvanceGroups(TScheduleGroup* schedule, TMetaDataGroup* meta);
  // Hooks up the page's schedule and metadata groups when its class has them
  // (the window may still host a placeholder page without them).
  template <typename Page>
  void ConnectAdvancePage(Page* page) {
    if constexpr (requires { page->GroupSchedule; page->GroupMeta; })
      SetAdvanceGroups(page->GroupSchedule, page->GroupMeta);
  }

  // The Stream page's queue monitor, when the page class has one.
  template <typename Page>
  void ConnectStreamPage(Page* page) {
    if constexpr (requires { page->SetMeterQueue(0); })
      FQueueMonitor = [page](int count) { page->SetMeterQueue(count); };
  }

  // Replaces the clock (tests); it must outlive this object.
  void SetClock(const TAppClock* clock) { FClock = clock ? clock : &FSystemClock; }

  // Delayed start-up: the listening address and the taskbar set-up.
  void StartDelayedTimers();
  // Beginning of shutdown: every timer stops, a countdown is cancelled.
  void StopAll();

  void Timer2Timer();
  void Timer3Timer();
  void Timer5Timer();
  void Timer6Timer();
  void Timer8Timer();

  QTimer* Timer2;  // 1000 ms, from creation
  QTimer* Timer3;  // 1000 ms, exactly while on air
  QTimer* Timer5;  // 1000 ms, from creation
  QTimer* Timer6;  // 1000 ms, from the delayed start-up
  QTimer* Timer8;  // 3000 ms, once
  TDialogReconnect* DialogReconnect;
  TThroughputMeter Meter;

 private:
  void OnStarted();
  void OnStopping(bool manual);
  void OnStopped();
  void OnLost(const QString& why);
  void RunStart();  // StartBroadcast with the application's error handling
  void ShowEnded(int secondsToReconnect);

  TForm1* FForm;
  TAppClock FSystemClock;
  const TAppClock* FClock;
  TScheduleGroup* FSchedule = nullptr;
  TMetaDataGroup* FMeta = nullptr;
  TSendStallWatch FStall;
  QString FEndReason;       // why the last broadcast ended, when not by the user
  bool FLastManual = true;  // the last end was asked for
  std::function<void(int)> FQueueMonitor;
};
