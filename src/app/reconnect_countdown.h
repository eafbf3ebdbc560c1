#pragma once
// The countdown of the reconnect dialog: after an unintended end of the
// broadcast it counts the seconds down and then asks for a new start.

#include <cstdint>

class TReconnectCountdown {
 public:
  enum class TAction { None, Show, Start };
  struct TStep {
    TAction action = TAction::None;
    int32_t count = 0;  // the number to show with TAction::Show
  };

  // Opens the countdown with `seconds` left.
  void Begin(int32_t seconds) {
    FCount = seconds;
    FRunning = true;
  }
  void Cancel() { FRunning = false; }
  bool Running() const { return FRunning; }
  int32_t Count() const { return FCount; }

  // One tick of the dialog's timer: at 0 or less the countdown ends with a
  // start; otherwise the count goes down by one and is shown. The start thus
  // comes on the tick after the display reached 0.
  TStep Tick();

 private:
  int32_t FCount = 0;
  bool FRunning = false;
};
