#pragma once
// One programme of the Ladio programme index: name=value pairs in the order of
// the file. Names are looked up without regard to letter case; a missing name
// reads as the empty string.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TLadioRecord {
 public:
  TLadioRecord() = default;
  // From the record's lines, each a name, "=" and a value; a line without "="
  // is a name with an empty value.
  explicit TLadioRecord(const QStringList& lines);

  // The value of the first pair called `name` (any letter case), or "".
  QString Value(const QString& name) const;
  // The record's lines as they came ("name=value").
  QStringList Lines() const { return FLines; }
  bool IsEmpty() const { return FLines.isEmpty(); }

  bool operator==(const TLadioRecord& other) const { return FLines == other.FLines; }

 private:
  QStringList FLines;
};
