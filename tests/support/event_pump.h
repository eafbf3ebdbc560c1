#pragma once
// Running the event loop of a test until something happens, or for a while.

#include <functional>

namespace testenv {

// Processes events until `done` holds or `ms` pass; returns `done()`.
bool PumpUntil(const std::function<bool()>& done, int ms = 5000);
// Processes events for `ms`.
void PumpFor(int ms);

}  // namespace testenv
