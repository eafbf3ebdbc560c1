#pragma once
// "エンコーダエンジンについて": for every encoding engine, whether this
// installation can use it, the program the broadcast starts (the launcher in
// encoder/), the real program or library behind it, and its version.

#include <QList>
#include <QString>
#include <functional>

#include "encode/current_mode.h"

class TEncoderEngineReport {
 public:
  struct TEngine {
    TCurrentMode Mode;
    QString Name;      // "LAME", "Ogg Vorbis", ...
    bool Available;    // found at start-up
    QString Launcher;  // encoder/<name> in the program directory, or the in-process library
    QString Program;   // what actually encodes (a system program or a library)
    QString Version;   // its version; empty when it is not there
  };

  // Runs a program with `--version` and gives its output; empty when it
  // cannot be run. Replaceable for tests; the default waits at most 3 s.
  using TVersionProbe = std::function<QString(const QString& program)>;

  static QList<TEngine> Collect(const QString& programDir, TCurrentModes available,
                                const TVersionProbe& probe = {});
  static QString Text(const QList<TEngine>& engines);
  // The first line of a program's version output that names a version.
  static QString VersionLine(const QString& output);
  // Where a system program lives (the launcher's search: /usr/bin, /usr/local/bin, /bin, PATH).
  static QString SystemProgram(const QString& name);
};
