#pragma once
// User-facing texts looked up by key (MSG_...), loaded from "Messages.ini" in
// the program directory (Shift_JIS). A missing file or key gives an empty text,
// so every path still works without the file.
//
// File layout: name=value lines; "[Section]" lines, blank lines and lines
// starting with ";" are skipped. The first "=" separates name and value; the
// two characters "\n" in a value stand for a line break.

#include <QHash>
#include <QString>

class TMessageTable {
 public:
  // Replaces the table with the file's entries; false (and an empty table) when
  // the file cannot be read.
  bool LoadFromFile(const QString& path);
  void LoadFromText(const QString& text);

  QString Text(const QString& key) const { return FTexts.value(key); }
  int Count() const { return static_cast<int>(FTexts.size()); }

 private:
  QHash<QString, QString> FTexts;
};
