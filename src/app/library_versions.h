#pragma once
// The libraries this program runs with and their run-time versions (what is
// loaded now, not what it was built against), and the licence notice, for
// "バージョン情報".

#include <QList>
#include <QString>

class TLibraryVersions {
 public:
  struct TEntry {
    QString Name;     // "Qt", "libpulse", ...
    QString Version;  // as the library reports it
    QString Licence;  // "LGPL-3.0", ...
  };

  static QList<TEntry> InUse();
  // The whole text of the dialog: program, version, licence notice, libraries.
  static QString Text(const QString& programVersion);
};
