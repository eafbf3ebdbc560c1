/*
 * Steps the reconnect countdown one timer tick at a time, ending with a start.
 */
#include "app/reconnect_countdown.h"

TReconnectCountdown::TStep TReconnectCountdown::Tick() {
  if (!FRunning) return {};
  if (FCount <= 0) {
    FRunning = false;
    return {TAction::Start, FCount};
  }
  --FCount;
  return {TAction::Show, FCount};
}
