#pragma once
// The pads' "sound/" folder in the program directory, scanned once per run.

#include <QString>
#include <QStringList>

class TSoundFolder {
 public:
  // Files matching "*.mp3", "*.ogg", "*.wav", "*.aac", "*.wma", "*.mp4", "*.m4a", "*.flac", "*.opus" in
  // the folder and its subfolders, as paths relative to the folder ("a.wav",
  // "jingles/b.ogg"), so that a name chosen on a pad opens the file it names.
  // Files of the folder itself come first, each folder's files by name.
  static QStringList Scan(const QString& folder);
};
