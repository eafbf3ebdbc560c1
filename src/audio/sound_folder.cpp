/*
 * Lists the audio files, chosen by extension, under a folder and all its subfolders as paths
 * relative to that folder. Each folder's files come before its subfolders, and both are sorted by
 * name, ignoring case.
 */
#include "audio/sound_folder.h"

#include <QDir>
#include <QFileInfo>

namespace {
void ScanInto(const QDir& root, const QString& folder, QStringList& names) {
  const QDir dir(folder);
  static const QStringList kMasks{"*.mp3", "*.ogg", "*.wav",  "*.aac", "*.wma",
                                  "*.mp4", "*.m4a", "*.flac", "*.opus"};
  for (const QFileInfo& f : dir.entryInfoList(kMasks, QDir::Files, QDir::Name | QDir::IgnoreCase))
    names << root.relativeFilePath(f.absoluteFilePath());
  for (const QFileInfo& sub :
       dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
    if (!sub.isSymLink())
      ScanInto(root, sub.absoluteFilePath(), names);  // a link loop must not scan for ever
}
}  // namespace

QStringList TSoundFolder::Scan(const QString& folder) {
  QStringList names;
  // A path that is not a directory gives an empty list rather than an error.
  if (QFileInfo(folder).isDir()) ScanInto(QDir(folder), folder, names);
  return names;
}
