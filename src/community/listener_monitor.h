#pragma once
// The listener monitor's state, apart from its page: the counts and their
// series over the last hour, the time axis, the Ladio-index indicator, the
// minute and clock ticks, and the listing trigger. Main thread; the polls
// themselves run in TListenerPoll.

#include <QList>
#include <QObject>
#include <QTimer>
#include <array>
#include <functional>

#include "community/ladio_record.h"
#include "community/monitor_broadcast.h"
#include "community/monitor_message.h"

class TListenerPoll;

// A point of a series: local seconds since 1970, count.
struct TSeriesPoint {
  qint64 X = 0;
  qint32 Y = 0;
  bool operator==(const TSeriesPoint&) const = default;
};

class TListenerMonitor : public QObject {
  Q_OBJECT
 public:
  // A series keeps at most this many points.
  static constexpr int kMaxPoints = 59;
  static constexpr qint64 kAxisSpan = 3600;
  static constexpr int kGaugeMax = 200;

  // `poll` may be null (no polls, for tests of the ticks). The clocks default
  // to local wall-clock seconds since 1970-01-01 and a monotonic millisecond tick.
  explicit TListenerMonitor(TListenerPoll* poll, QObject* parent = nullptr);

  std::function<qint64()> LocalSeconds;
  std::function<quint32()> TickMs;
  QString DirectoryHost;
  // "放送終了後にリセットしない": off air, keep the last counts and graph.
  bool KeepAfterEnd = false;
  // Format of the elapsed time, from the message table (MSG_TIME_FORMAT).
  QString TimeFormat = QStringLiteral("hh時間nn分ss秒");

  // A broadcast went on air / ended (connection state of the on-air control).
  void BroadcastStarted(const TMonitorBroadcast& broadcast);
  void BroadcastStopped();
  bool Connected() const { return FConnected; }

  // Gauges to 0, indicator off, time text empty, trigger re-armed, time axis
  // the hour from now. The series keep their points.
  void Init();
  // Starts the minute timer (whose first tick comes at once) and the clock
  // timer; the program does this once its window is up.
  void StartTimers();
  void StopTimers();
  // Every 60 s.
  void MinuteTick();
  // Every second: the elapsed-time text while on air.
  void ClockTick();
  // A poll result (user-interface thread).
  void Handle(const TMonitorMessage& message);

  int MinuteCount() const { return FCount; }
  qint64 Curr() const { return FCurr; }
  bool Listed() const { return FListed; }
  bool TwFlag() const { return FTwFlag; }
  const TLadioRecord& LadioText() const { return FLadioText; }
  // Value i (0 current, 1 cumulative, 2 maximum) as last received.
  qint32 Value(int i) const { return FValues[i]; }
  const QList<TSeriesPoint>& Series(int i) const { return FSeries[i]; }
  qint64 AxisMin() const { return FAxisMin; }
  qint64 AxisMax() const { return FAxisMax; }
  QString TimeText() const { return FTimeText; }

  // Fills the series with points, e.g. to show an hour of history.
  void AddPoint(int series, qint64 x, qint32 y);
  void SetAxis(qint64 min, qint64 max);

  // A time-axis label: hour and minutes of the local time x seconds after 1970-01-01.
  static QString AxisLabel(qint64 x);
  // `format` with its three integers: printf-style "%d" placeholders in order,
  // or else the fields "hh", "nn" and "ss" (two digits each).
  static QString FormatElapsed(const QString& format, quint32 elapsedMs);
  // Whether a broadcast to `host` is on Ladio (the host lies under its domain);
  // the tweet on listing only applies then.
  static bool OnLadio(const QString& host);
  // Local wall-clock seconds since 1970-01-01 00:00.
  static qint64 LocalSecondsNow();

 signals:
  // Anything shown changed.
  void Changed();
  // The programme appeared in the Ladio index for the first time during this
  // broadcast: the listing trigger (the tweet on listing hooks here).
  void ListedFirst(const TLadioRecord& record, const TMonitorBroadcast& broadcast);

 private:
  TListenerPoll* FPoll;
  TMonitorBroadcast FBroadcast;
  bool FConnected = false;
  quint32 FStartTick = 0;
  int FCount = 0;
  qint64 FCurr = 0;
  bool FTwFlag = false;
  bool FListed = false;
  TLadioRecord FLadioText;
  std::array<qint32, 3> FValues{};
  std::array<QList<TSeriesPoint>, 3> FSeries;
  qint64 FAxisMin = 0;
  qint64 FAxisMax = kAxisSpan;
  QString FTimeText;
  QTimer FMinuteTimer;
  QTimer FClockTimer;
};
