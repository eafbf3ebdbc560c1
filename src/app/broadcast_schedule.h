#pragma once
// Decides on each once-a-second tick whether a scheduled start or end is due.

#include <QDate>
#include <QDateTime>
#include <QTime>

struct TScheduleSettings {
  bool autoStart = false;
  QDate startDate;  // date part of the start picker
  QTime startTime;  // time part of the start picker
  bool autoEnd = false;
  QDate endDate;
  QTime endTime;
};

class TBroadcastSchedule {
 public:
  struct TDue {
    bool start = false;
    bool end = false;
  };

  // Due when `now` (local time) falls in the same second as the moment,
  // milliseconds ignored. A moment only counts when a tick falls in its
  // second, so a moment already past never fires.
  static TDue Check(const TScheduleSettings& s, const QDateTime& now);

  static bool SameSecond(const QDate& date, const QTime& time, const QDateTime& now);
};
