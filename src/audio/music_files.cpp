/*
 * Decides by file extension what the internal player accepts, expands dropped folders one level
 * deep into their matching files, and supplies the open dialog's filter string.
 */
#include "audio/music_files.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QStringList kMasks{"*.wav", "*.mp3", "*.wma", "*.ogg", "*.aac", "*.mp4", "*.m4a", "*.flac", "*.opus"};
}

bool TMusicFiles::IsPlayable(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  for (const QString& mask : kMasks)
    if (mask.mid(2) == suffix) return true;
  return false;
}

QStringList TMusicFiles::ScanFolder(const QString& folder) {
  QStringList files;
  const QDir dir(folder);
  // Hidden files are included, and names sort without regard to case.
  const auto entries = dir.entryInfoList(kMasks, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                                         QDir::Name | QDir::IgnoreCase);
  for (const QFileInfo& info : entries) files << info.absoluteFilePath();
  return files;
}

QStringList TMusicFiles::ExpandDropped(const QStringList& paths) {
  QStringList files;
  for (const QString& path : paths) {
    // Paths that are not folders pass through unchecked, including ones that do not match the
    // masks or do not exist.
    if (QFileInfo(path).isDir())
      files << ScanFolder(path);
    else
      files << path;
  }
  return files;
}

QString TMusicFiles::DialogFilter() {
  return QStringLiteral(
      "音楽ファイル (*.wav *.mp3 *.wma *.ogg *.aac *.mp4 *.m4a *.flac *.opus);;Wave (*.wav);;"
      "MPEG Audio Layer-3 (*.mp3);;Windows Media Audio (*.wma);;Ogg Vorbis (*.ogg);;AAC (*.aac *.m4a);;"
      "MPEG-4 Audio (*.mp4 *.m4a);;FLAC (*.flac);;Opus (*.opus);;すべてのファイル (*)");
}
