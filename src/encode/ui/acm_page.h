#pragma once
// The Stream page's ACM side: the profile list ListACM and the SpeedACM
// button follow what the ACM encoder found. Main thread.

#include "encode/current_mode.h"

class TACMEnc;
class TEncodedDataRelay;
class TFormStream;

class TACMPage {
 public:
  // Start-up and after the encoder was rebuilt. With a loaded encoder: binds
  // its output to the relay, adds cmACM to `enabled`, lists the profile names
  // in order and selects `select` (nothing when it is -1 or out of range).
  // Without one (`acm` null or not loaded): empties the list and disables
  // SpeedACM. Returns whether the encoder can be used.
  static bool Attach(TFormStream* page, TACMEnc* acm, TEncodedDataRelay* relay, TCurrentModes* enabled,
                     int select = 0);
};
