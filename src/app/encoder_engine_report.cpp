/*
 * Builds a report of the encoding engines: for each mode, whether it is available, the program the
 * application launches, the program or library behind it, and a version line. Collect fills one
 * TEngine per mode in a fixed order. A probe runs each program (by default with --version), and
 * VersionLine keeps the first line holding a digit. Text turns the list into readable lines.
 */
#include "app/encoder_engine_report.h"

#include <lame/lame.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "audio/engine/decode_library.h"
#include "encode/encoder_command.h"

namespace {

// Returns stdout and stderr merged, or empty when the program does not start within 3 s; a program
// still running after 3 s is killed, and what it printed so far is kept.
QString RunVersion(const QString& program) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, {QStringLiteral("--version")});
  if (!p.waitForStarted(3000)) return {};
  if (!p.waitForFinished(3000)) {
    p.kill();
    p.waitForFinished(1000);
  }
  return QString::fromLocal8Bit(p.readAll());
}

// The launcher path TEncoderCommand gives this mode under programDir, with . and .. segments
// removed.
QString Launcher(const QString& programDir, TCurrentMode mode) {
  TEncoderCommand cmd;
  cmd.Program = TEncoderCommandBuilder::ProgramName(mode);
  return QDir::cleanPath(cmd.ProgramPath(programDir));
}

}  // namespace

// The first executable regular file in /usr/bin, /usr/local/bin or /bin, in that order; only then
// is PATH searched, which gives an empty string when nothing is found.
QString TEncoderEngineReport::SystemProgram(const QString& name) {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    const QFileInfo f(QString::fromLatin1(dir) + u'/' + name);
    if (f.isFile() && f.isExecutable()) return f.filePath();
  }
  return QStandardPaths::findExecutable(name);
}

// The first non-blank trimmed line that holds any digit: "usage\nfoo 1.2" gives "foo 1.2". Empty
// when no line has a digit.
QString TEncoderEngineReport::VersionLine(const QString& output) {
  for (const QString& raw : output.split(u'\n')) {
    const QString line = raw.trimmed();
    if (line.isEmpty()) continue;
    for (const QChar c : line)
      if (c.isDigit()) return line;
  }
  return {};
}

QList<TEncoderEngineReport::TEngine> TEncoderEngineReport::Collect(const QString& programDir,
                                                                   TCurrentModes available,
                                                                   const TVersionProbe& probe) {
  const TVersionProbe run = probe ? probe : TVersionProbe(RunVersion);
  const QString lameLib = QStringLiteral("libmp3lame %1").arg(QString::fromLatin1(get_lame_version()));
  // The AAC program links the same libavcodec as the decoder library; its
  // version is unknown when that library cannot be loaded.
  QString avcodec;
  if (const TDecodeModuleApi* api = TDecodeLibrary::Api()) {
    // Major, minor and micro are packed in bytes: 0x3C1F66 reads as 60.31.102.
    const unsigned av = api->CodecVersion();
    avcodec = QStringLiteral("libavcodec %1.%2.%3").arg(av >> 16).arg((av >> 8) & 0xff).arg(av & 0xff);
  }
  // Program is the system copy; it is run for a version only when found, otherwise it is marked as
  // not found and Version stays empty.
  const auto external = [&](TCurrentMode mode, const QString& name, const QString& system) {
    TEngine e{mode, name, available.Contains(mode), Launcher(programDir, mode), SystemProgram(system), {}};
    if (e.Program.isEmpty())
      e.Program = QStringLiteral("%1 (見つかりません)").arg(system);
    else
      e.Version = VersionLine(run(e.Program));
    return e;
  };
  QList<TEngine> list;
  list << TEngine{TCurrentMode::cmMP3,
                  QStringLiteral("GOGO (MP3)"),
                  available.Contains(TCurrentMode::cmMP3),
                  Launcher(programDir, TCurrentMode::cmMP3),
                  QStringLiteral("付属プログラム (libmp3lame)"),
                  lameLib};
  list << external(TCurrentMode::cmLame, QStringLiteral("LAME (MP3)"), QStringLiteral("lame"));
  list << TEngine{TCurrentMode::cmACM,
                  QStringLiteral("ACM (MP3)"),
                  available.Contains(TCurrentMode::cmACM),
                  QDir::cleanPath(QDir(programDir).filePath(QStringLiteral("libpavona.so"))),
                  QStringLiteral("プロセス内 (libmp3lame)"),
                  lameLib};
  list << external(TCurrentMode::cmOgg, QStringLiteral("Ogg Vorbis"), QStringLiteral("oggenc"));
  list << TEngine{TCurrentMode::cmAAC,
                  QStringLiteral("AAC"),
                  available.Contains(TCurrentMode::cmAAC),
                  Launcher(programDir, TCurrentMode::cmAAC),
                  QStringLiteral("付属プログラム (FFmpeg の AAC エンコーダ)"),
                  avcodec};
  // Our Ogg programs name the libraries they were linked with.
  const auto own = [&](TCurrentMode mode, const QString& name, const QString& what) {
    TEngine e{mode, name, available.Contains(mode), Launcher(programDir, mode), what, {}};
    // Only an available mode's bundled launcher is run, so a missing program is never started.
    if (e.Available) e.Version = VersionLine(run(e.Launcher));
    return e;
  };
  list << own(TCurrentMode::cmOpus, QStringLiteral("Opus (Ogg)"), QStringLiteral("付属プログラム (libopus, libopusenc)"));
  list << own(TCurrentMode::cmFlac, QStringLiteral("FLAC (Ogg)"), QStringLiteral("付属プログラム (libFLAC)"));
  return list;
}

// Four lines per engine and a blank line; an empty Version prints as unknown.
QString TEncoderEngineReport::Text(const QList<TEngine>& engines) {
  QString text;
  for (const TEngine& e : engines) {
    text += QStringLiteral("%1: %2\n")
                .arg(e.Name, e.Available ? QStringLiteral("使用可能") : QStringLiteral("使用不可"));
    text += QStringLiteral("  起動するもの: %1\n").arg(e.Launcher);
    text += QStringLiteral("  実体: %1\n").arg(e.Program);
    text +=
        QStringLiteral("  バージョン: %1\n\n").arg(e.Version.isEmpty() ? QStringLiteral("不明") : e.Version);
  }
  return text;
}
