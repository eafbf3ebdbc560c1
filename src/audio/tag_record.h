#pragma once
// The tags of one music file as the playlist shows them, read once when the
// file is added so that the list draws from memory.

#include <QString>

struct TTagRecord {
  QString Name;       // title; the file name without its extension when the file has none
  int TotalTime = 0;  // whole seconds (truncated), 0 when the file cannot be read
  QString Artist;
  QString Album;

  // Opens the file with the decoder only to read its tags and length. A file
  // that cannot be opened gives empty tags with the file name as title.
  static TTagRecord Read(const QString& path);
};
