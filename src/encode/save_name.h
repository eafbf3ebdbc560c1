#pragma once
// Names of the files a broadcast is saved to. The title is the listener's
// text, not ours: whatever it holds, the name stays one file name inside the
// save folder, within the file system's limit, with its date stamp and
// extension intact.

#include <QDateTime>
#include <QString>
#include <QStringList>

class TSaveName {
 public:
  // The longest file name the file systems take, in bytes of UTF-8.
  static constexpr int kNameMaxBytes = 255;
  // Room kept for what is added later: an extension (".wav", ".mp3", ".opus")
  // or a part number with its extension ("-0001.wav").
  static constexpr int kExtensionBytes = 9;

  // The title with the characters a file name cannot hold replaced by their
  // full-width look-alikes (the separators "/" and "\\" among them), and NUL,
  // control characters and broken surrogate halves taken out. Leading dots
  // become full-width too, so that the file is not hidden.
  static QString SafeTitle(const QString& title);
  // "<folder>/<safe title> (<yyyyMMdd HHmmss>)": the extension is added later.
  // The stamp does not depend on the locale. A long title is cut, between
  // whole characters, so that the name with its extension fits kNameMaxBytes.
  // A `serial` above 1 goes into the stamp: " (<yyyyMMdd HHmmss>-2)".
  static QString BaseName(const QString& folder, const QString& title, const QDateTime& now, int serial = 1);
  // The first BaseName, counting serials from 1, under which none of the
  // `extensions` (".wav", ".mp3", ...) names an existing file: a broadcast
  // started in the same second as the last one never overwrites its files.
  static QString FreeBaseName(const QString& folder, const QString& title, const QDateTime& now,
                              const QStringList& extensions);
};
