/*
 * Decides for each command-line mode whether its program file under encoder/ exists and is
 * executable. For the two launchers that hand over to a system program, it also runs the launcher
 * with --version to see that the handover works. ACM is never tested here.
 */
#include "encode/encoder_detection.h"

#include <QFileInfo>
#include <QProcess>

#include "encode/encoder_command.h"

namespace {

// encoder/lame and encoder/oggenc2 hand over to the system's lame and oggenc:
// their file alone says nothing about the program they run.
bool HandsOver(TCurrentMode mode) { return mode == TCurrentMode::cmLame || mode == TCurrentMode::cmOgg; }

}  // namespace

bool TEncoderDetection::ProgramRuns(const QString& path) {
  QProcess probe;
  // All three streams go to the null device, so the probe never blocks on a pipe.
  probe.setStandardInputFile(QProcess::nullDevice());
  probe.setStandardOutputFile(QProcess::nullDevice());
  probe.setStandardErrorFile(QProcess::nullDevice());
  probe.start(path, {QStringLiteral("--version")});
  if (!probe.waitForStarted(3000)) return false;
  if (!probe.waitForFinished(3000)) {
    probe.kill();
    // The process is killed and briefly waited for, so QProcess is not destroyed while it still
    // runs; a hang counts as absent.
    probe.waitForFinished(1000);
    return false;
  }
  return probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

bool TEncoderDetection::ProgramPresent(const QString& programDir, TCurrentMode mode) {
  const QString name = TEncoderCommandBuilder::ProgramName(mode);
  if (name.isEmpty()) return false;
  TEncoderCommand cmd;
  cmd.Program = name;
  const QString path = cmd.ProgramPath(programDir);
  const QFileInfo info(path);
  if (!info.isFile() || !info.isExecutable()) return false;
  return !HandsOver(mode) || ProgramRuns(path);
}

TCurrentModes TEncoderDetection::Detect(const QString& programDir) {
  TCurrentModes found;
  for (TCurrentMode m : {TCurrentMode::cmMP3, TCurrentMode::cmLame, TCurrentMode::cmOgg, TCurrentMode::cmAAC,
                         TCurrentMode::cmOpus, TCurrentMode::cmFlac})
    if (ProgramPresent(programDir, m)) found.Include(m);
  return found;
}
