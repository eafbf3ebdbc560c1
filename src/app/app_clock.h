#pragma once
// The clock the time-driven behaviour reads, so tests can set the time.

#include <QDateTime>
#include <QElapsedTimer>
#include <cstdint>

class TAppClock {
 public:
  virtual ~TAppClock() = default;
  virtual QDateTime Now() const { return QDateTime::currentDateTime(); }
  // Milliseconds since an arbitrary start, wrapping at 32 bits like a tick count.
  virtual uint32_t TickMs() const { return static_cast<uint32_t>(FSince.elapsed()); }

 private:
  QElapsedTimer FSince = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
};
