#pragma once
// The command line that starts a command-line encoder. The text has the exact
// shape the encoder programs expect; the program is resolved against the
// program directory's encoder/ folder and the arguments are passed as a list
// (split at blanks), never through a shell.

#include <QString>
#include <QStringList>

#include "encode/current_mode.h"
#include "encode/encoder_settings.h"

struct TEncoderCommand {
  QString Text;       // e.g. "./encoder/lame --resample 44.10 -m j -r -s 44100 -b 128 -"
  QString Program;    // file name inside encoder/, e.g. "lame"
  QStringList Arguments;

  // The program's full path below `programDir`.
  QString ProgramPath(const QString& programDir) const;
};

class TEncoderCommandBuilder {
 public:
  // Empty Text for cmACM, which runs in-process.
  static TEncoderCommand Build(TCurrentMode mode, const TEncoderSettings& settings);
  // Program file names inside encoder/.
  static QString ProgramName(TCurrentMode mode);
  // Nominal Ogg bit rate in kbit/s for a quality of -0.1..1.0.
  static double OggNominalBitrate(double quality);
};
