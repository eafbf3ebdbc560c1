#include "encode/encoder_detection.h"

#include <QFileInfo>

#include "encode/encoder_command.h"

bool TEncoderDetection::ProgramPresent(const QString& programDir, TCurrentMode mode) {
  const QString name = TEncoderCommandBuilder::ProgramName(mode);
  if (name.isEmpty()) return false;
  TEncoderCommand cmd;
  cmd.Program = name;
  const QFileInfo info(cmd.ProgramPath(programDir));
  return info.isFile() && info.isExecutable();
}

TCurrentModes TEncoderDetection::Detect(const QString& programDir) {
  TCurrentModes found;
  for (TCurrentMode m : {TCurrentMode::cmMP3, TCurrentMode::cmLame, TCurrentMode::cmOgg, TCurrentMode::cmAAC})
    if (ProgramPresent(programDir, m)) found.Include(m);
  return found;
}
