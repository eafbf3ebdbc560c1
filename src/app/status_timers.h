#pragma once
// The broadcast's status and time-driven timers: throughput while on air
// (Timer3), the scheduled start and end (Timer5), the listening address
// (Timer6), the one-time taskbar set-up (Timer8), the stall watch and the
// reconnect countdown after an unintended end. Keeps the status text telling
// which state the connection is in and why it ended. Widget-free: the window
// shows what the signals say. Main thread.

#include <QObject>
#include <QString>
#include <functional>

#include "app/app_clock.h"
#include "app/broadcast_schedule.h"
#include "app/reconnect_countdown.h"
#include "app/send_stall_watch.h"
#include "app/throughput_meter.h"
#include "platform/program_info.h"

class QTimer;
class TOnAirControl;
class TTitleService;

struct TReconnectSettings {
  bool enabled = false;
  int seconds = 10;
};

class TStatusTimers : public QObject {
  Q_OBJECT
 public:
  // `clock` may be null (the system clock); it must outlive this object.
  TStatusTimers(TOnAirControl* onAir, TTitleService* titles, const TAppClock* clock = nullptr,
                QObject* parent = nullptr);
  ~TStatusTimers() override;

  // Where the timers read their settings (the Advance page's groups when a
  // window shows them, the stored settings otherwise). Empty: nothing due.
  std::function<TScheduleSettings()> ScheduleSource;
  std::function<TReconnectSettings()> ReconnectSource;
  std::function<TProgramInfo()> ProgramSource;
  // How many copies wait in the meter queue (Timer2), for the Stream page.
  std::function<int()> MeterQueueLength;
  // The listening address in offline mode (the local relay's); empty: the
  // configured server's address is shown as in a broadcast.
  std::function<QString()> OfflineListenAddress;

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

  // The reconnect countdown ("再接続"): one tick a second while it runs.
  bool ReconnectCounting() const { return FCountdown.Running(); }
  int ReconnectCount() const { return FCountdown.Count(); }
  void ReconnectTick();
  void CancelReconnect();

  // Why the last broadcast ended when the user did not end it (empty: no reason known).
  QString EndReason() const { return FEndReason; }
  // The status line as this class last set it.
  QString StatusText() const { return FStatusText; }
  // Kept after the throughput text while on air (a save that stopped); empty: none.
  QString StatusNote;
  void SetStatusText(const QString& text);

  QTimer* Timer2;  // 1000 ms, from creation
  QTimer* Timer3;  // 1000 ms, exactly while on air
  QTimer* Timer5;  // 1000 ms, from creation
  QTimer* Timer6;  // 1000 ms, from the delayed start-up
  QTimer* Timer8;  // 3000 ms, once
  QTimer* ReconnectTimer;  // 1000 ms while the countdown runs
  TThroughputMeter Meter;

 signals:
  void StatusTextChanged(const QString& text);
  void ThroughputShown(const TThroughputMeter::TTick& tick);
  void ListenAddressChanged(const QString& address);
  void MeterQueueChanged(int count);
  // The countdown began (seconds left), shows a new count, or ended.
  void ReconnectBegun(int seconds);
  void ReconnectCountShown(int seconds);
  void ReconnectEnded();
  // A start made by the countdown is on air: an error shown for the end
  // before it is over.
  void Reconnected();

 private:
  void OnStarted();
  void OnStopping(bool manual);
  void OnStopped();
  void OnLost(const QString& why);
  void RunStart();  // StartBroadcast with the application's error handling
  void ShowEnded(int secondsToReconnect);
  void BeginReconnect(int seconds);

  TOnAirControl* FOnAir;
  TTitleService* FTitles;
  TAppClock FSystemClock;
  const TAppClock* FClock;
  TSendStallWatch FStall;
  TReconnectCountdown FCountdown;
  QString FStatusText = QStringLiteral("Status");
  QString FEndReason;       // why the last broadcast ended, when not by the user
  bool FLastManual = true;  // the last end was asked for
  bool FReconnecting = false;  // the running start was made by the countdown
};
