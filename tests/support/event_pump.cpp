#include "support/event_pump.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace testenv {
namespace {

// Handles what is due, or sleeps until an event arrives or 2 ms pass: a
// waiting test must not spin a core that the program under test needs.
void PumpOnce() {
  QTimer wake;
  wake.setSingleShot(true);
  wake.start(2);
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace

bool PumpUntil(const std::function<bool()>& done, int ms) {
  QDeadlineTimer deadline(ms);
  while (!done() && !deadline.hasExpired()) PumpOnce();
  return done();
}

void PumpFor(int ms) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) PumpOnce();
}

}  // namespace testenv
