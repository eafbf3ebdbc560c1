#pragma once
// Names of the files a broadcast is saved to.

#include <QDateTime>
#include <QString>

class TSaveName {
 public:
  // The title with the characters a file name cannot hold replaced by their
  // full-width look-alikes.
  static QString SafeTitle(const QString& title);
  // "<folder>/<safe title> (<yyyyMMdd HHmmss>)": the extension is added later.
  // The stamp does not depend on the locale.
  static QString BaseName(const QString& folder, const QString& title, const QDateTime& now);
};
