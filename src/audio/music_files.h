#pragma once
// Which files the internal player takes, and the scan of a dropped folder.

#include <QString>
#include <QStringList>

class TMusicFiles {
 public:
  // ".wav", ".mp3", ".wma", ".ogg", ".aac", ".mp4", ".m4a", ".flac", ".opus", compared in lower case.
  static bool IsPlayable(const QString& path);
  // The folder's top-level files matching the masks, in scan order (by
  // name); subfolders are not entered.
  static QStringList ScanFolder(const QString& folder);
  // Dropped items in order: a folder becomes its scan, a file stays as it is.
  static QStringList ExpandDropped(const QStringList& paths);
  // The open dialog's filter.
  static QString DialogFilter();
};
