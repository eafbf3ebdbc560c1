/*
 * Keeps the listener monitor's state on the main thread, driven by two timers and by
 * TListenerPoll's results. MinuteTick counts the minutes on air, slides the hour-long time axis
 * after the first hour and starts a poll when none is running; Handle stores each delivered value
 * and appends it to its series. The clocks are std::function members, so a test can replace them
 * before the ticks run.
 */
#include "community/listener_monitor.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimeZone>

#include "community/listener_poll.h"
#include "platform/service_hosts.h"

namespace {

quint32 MonotonicMs() {
  static QElapsedTimer started = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  // Gives the milliseconds since the first call, truncated to 32 bits; ClockTick's unsigned
  // subtraction still gives the right difference across a wrap.
  return static_cast<quint32>(started.elapsed());
}

}  // namespace

TListenerMonitor::TListenerMonitor(TListenerPoll* poll, QObject* parent)
    : QObject(parent), LocalSeconds(&LocalSecondsNow), TickMs(&MonotonicMs), FPoll(poll) {
  if (FPoll) connect(FPoll, &TListenerPoll::Delivered, this, &TListenerMonitor::Handle);
  FMinuteTimer.setInterval(60000);
  FClockTimer.setInterval(1000);
  connect(&FMinuteTimer, &QTimer::timeout, this, &TListenerMonitor::MinuteTick);
  connect(&FClockTimer, &QTimer::timeout, this, &TListenerMonitor::ClockTick);
}

void TListenerMonitor::StartTimers() {
  FMinuteTimer.start();
  FClockTimer.start();
  QTimer::singleShot(0, this, &TListenerMonitor::MinuteTick);
}

void TListenerMonitor::StopTimers() {
  FMinuteTimer.stop();
  FClockTimer.stop();
}

bool TListenerMonitor::OnLadio(const QString& host) {
  return host.contains(QLatin1String(hosts::kLadioDomain), Qt::CaseInsensitive);
}

qint64 TListenerMonitor::LocalSecondsNow() {
  const QDateTime now = QDateTime::currentDateTime();
  // Adding the UTC offset makes the epoch count read as local wall-clock time, which AxisLabel
  // then formats as UTC.
  return now.toSecsSinceEpoch() + now.offsetFromUtc();
}

void TListenerMonitor::BroadcastStarted(const TMonitorBroadcast& broadcast) {
  FBroadcast = broadcast;
  FConnected = true;
  FStartTick = TickMs();
  // A broadcast that follows the last one within the same minute (a
  // reconnect) would otherwise inherit its minute count and slide the fresh
  // hour's axis at once.
  FCount = 0;
  if (FPoll) FPoll->ResetBroadcast();
  Init();
}

void TListenerMonitor::BroadcastStopped() { FConnected = false; }

void TListenerMonitor::Init() {
  FListed = false;
  FValues = {};
  FTimeText.clear();
  FTwFlag = false;
  FAxisMin = LocalSeconds();
  FAxisMax = FAxisMin + kAxisSpan;
  emit Changed();
}

void TListenerMonitor::MinuteTick() {
  if (FConnected) {
    ++FCount;
    if (FCount >= 60) {
      // The first hour stays put; from then on the window slides a minute a minute.
      FAxisMin += 60;
      FAxisMax += 60;
      emit Changed();
    }
    // A poll still running from the previous minute is left alone, so that minute gets no new
    // poll.
    if (FPoll && !FPoll->Running()) FPoll->Start({FBroadcast, DirectoryHost});
  } else {
    FCount = 0;
    // While off air, every tick re-runs Init unless KeepAfterEnd is set.
    if (!KeepAfterEnd) Init();
  }
}

void TListenerMonitor::ClockTick() {
  if (!FConnected) return;
  FTimeText = FormatElapsed(TimeFormat, TickMs() - FStartTick);
  emit Changed();
}

void TListenerMonitor::Handle(const TMonitorMessage& message) {
  FCurr = LocalSeconds();
  switch (message.W) {
    case 0:
      FListed = message.V != 0;
      if (FListed) {
        FLadioText = message.Record;
        // FTwFlag is cleared only by Init, so ListedFirst fires once until the next Init, however
        // often the listing toggles.
        if (!FTwFlag) {
          FTwFlag = true;
          emit ListedFirst(FLadioText, FBroadcast);
        }
      }
      break;
    case 1:
    case 2:
    case 3:
      FValues[message.W - 1] = message.V;
      AddPoint(message.W - 1, FCurr, message.V);
      break;
    // Any other code, including 4, changes nothing shown and emits no Changed, though FCurr has
    // already been updated.
    default:
      return;
  }
  emit Changed();
}

void TListenerMonitor::AddPoint(int series, qint64 x, qint32 y) {
  QList<TSeriesPoint>& s = FSeries[series];
  s.append({x, y});
  if (s.size() > kMaxPoints) s.removeFirst();
}

void TListenerMonitor::SetAxis(qint64 min, qint64 max) {
  FAxisMin = min;
  FAxisMax = max;
  emit Changed();
}

QString TListenerMonitor::AxisLabel(qint64 x) {
  const QDateTime at = QDateTime(QDate(1970, 1, 1), QTime(0, 0), QTimeZone::utc()).addSecs(x);
  // For an x that gives 9:05:30 the text is "9:05:", which is chopped to "9:05"; for 21:05:30 it
  // is "21:05".
  QString text = at.toString(QStringLiteral("H:mm:ss")).left(5);
  if (text.endsWith(QLatin1Char(':'))) text.chop(1);
  return text;
}

QString TListenerMonitor::FormatElapsed(const QString& format, quint32 elapsedMs) {
  const quint32 seconds = elapsedMs / 1000;
  const quint32 h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  QString text = format;
  if (text.contains(QStringLiteral("%d"))) {
    for (quint32 v : {h, m, s}) {
      const qsizetype at = text.indexOf(QStringLiteral("%d"));
      if (at < 0) break;
      // For example, 3725000 ms turns "%d:%d:%d" into "1:2:5", while the default format gives
      // "01時間02分05秒"; values beyond the placeholders are dropped.
      text.replace(at, 2, QString::number(v));
    }
    return text;
  }
  const auto two = [](quint32 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
  text.replace(QStringLiteral("hh"), two(h));
  text.replace(QStringLiteral("nn"), two(m));
  text.replace(QStringLiteral("ss"), two(s));
  return text;
}
