#pragma once
// Which command-line engines this installation has: the programs in the
// encoder/ folder of the program directory. Run once at start-up, on the main
// thread (it may run the launchers for a moment). The ACM engine is found by
// its own client and added by the caller.

#include <QString>

#include "encode/current_mode.h"

class TEncoderDetection {
 public:
  static TCurrentModes Detect(const QString& programDir);
  // The encoder program's file exists and can be run; for the launchers that
  // hand over to a system program (lame, oggenc2), that program is there too:
  // the launcher answers "--version" through it.
  static bool ProgramPresent(const QString& programDir, TCurrentMode mode);
  // `path --version` ends by itself, with status 0, within a few seconds.
  static bool ProgramRuns(const QString& path);
};
