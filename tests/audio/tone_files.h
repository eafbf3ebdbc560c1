#pragma once
// Music files for the player and pad tests, made by the real ffmpeg: a sine
// tone of a given pitch, length, rate and channel count, with optional tags.

#include <QProcess>
#include <QString>
#include <QStringList>

#include "support/test_env.h"

namespace tonefiles {

// Writes `path` (format from its extension); false when ffmpeg failed.
// `extra`: further output options (before the file name).
inline bool Make(const QString& path, double hz, double seconds, int rate = 44100, int channels = 2,
                 const QStringList& tags = {}, const QStringList& extra = {}) {
  QStringList args{
      "-v",
      "error",
      "-y",
      "-f",
      "lavfi",
      "-i",
      QStringLiteral("sine=frequency=%1:sample_rate=%2:duration=%3").arg(hz).arg(rate).arg(seconds),
      "-ac",
      QString::number(channels)};
  for (const QString& tag : tags) args << "-metadata" << tag;
  if (path.endsWith(".aac"))
    args << "-f"
         << "adts";
  args << extra << path;
  QProcess p;
  p.start(testenv::FindProgram("ffmpeg"), args);
  return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace tonefiles
