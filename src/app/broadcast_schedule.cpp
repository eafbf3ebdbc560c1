/*
 * Compares each tick's local time with the start and end pickers to the second, so a scheduled
 * moment fires only on a tick inside that second.
 */
#include "app/broadcast_schedule.h"

bool TBroadcastSchedule::SameSecond(const QDate& date, const QTime& time, const QDateTime& now) {
  // An unset picker never matches.
  if (!date.isValid() || !time.isValid()) return false;
  const QTime t = now.time();
  return now.date() == date && t.hour() == time.hour() && t.minute() == time.minute() &&
         t.second() == time.second();
}

TBroadcastSchedule::TDue TBroadcastSchedule::Check(const TScheduleSettings& s, const QDateTime& now) {
  TDue due;
  due.start = s.autoStart && SameSecond(s.startDate, s.startTime, now);
  due.end = s.autoEnd && SameSecond(s.endDate, s.endTime, now);
  return due;
}
