#pragma once
// Which command-line engines this installation has: the programs in the
// encoder/ folder of the program directory. Run once at start-up. The ACM
// engine is found by its own client and added by the caller.

#include <QString>

#include "encode/current_mode.h"

class TEncoderDetection {
 public:
  static TCurrentModes Detect(const QString& programDir);
  // The encoder program's file exists and can be run.
  static bool ProgramPresent(const QString& programDir, TCurrentMode mode);
};
