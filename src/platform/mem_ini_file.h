#pragma once
// An INI file held in memory: sections in square brackets, name=value lines,
// read and written as a whole as Shift_JIS text. Section and key names compare
// without regard to case; file order of sections and keys is kept. Values are
// read leniently: a value that does not convert gives the caller's default.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class TMemIniFile {
 public:
  // Reads `fileName` when it exists; an absent or unreadable file gives an empty store.
  explicit TMemIniFile(const QString& fileName = {});

  const QString& FileName() const { return FFileName; }
  // False when the file exists but could not be read.
  bool LoadedOk() const { return FLoadedOk; }

  // Replaces the contents with the parsed text (Shift_JIS bytes).
  void SetBytes(const QByteArray& bytes);
  // The whole file as Shift_JIS bytes with CRLF line ends.
  QByteArray Bytes() const;
  // Writes the file (atomically: a failed write leaves the old file intact). False on failure.
  bool UpdateFile() const;

  QString ReadString(const QString& section, const QString& key, const QString& def) const;
  int ReadInteger(const QString& section, const QString& key, int def) const;
  bool ReadBool(const QString& section, const QString& key, bool def) const;
  double ReadFloat(const QString& section, const QString& key, double def) const;
  QDateTime ReadDateTime(const QString& section, const QString& key, const QDateTime& def) const;

  void WriteString(const QString& section, const QString& key, const QString& value);
  void WriteInteger(const QString& section, const QString& key, int value);
  void WriteBool(const QString& section, const QString& key, bool value);
  void WriteFloat(const QString& section, const QString& key, double value);
  void WriteDateTime(const QString& section, const QString& key, const QDateTime& value);

  bool SectionExists(const QString& section) const;
  bool ValueExists(const QString& section, const QString& key) const;
  QStringList Sections() const;
  QStringList Keys(const QString& section) const;
  void EraseSection(const QString& section);
  void DeleteKey(const QString& section, const QString& key);
  void Clear() {
    FSections.clear();
    FSectionIndex.clear();
  }

  // The text forms used for numbers and dates, shared with callers that need them.
  static QString FloatToText(double value);
  static bool TextToInt(const QString& text, int* value);
  static bool TextToFloat(const QString& text, double* value);
  static QString DateTimeToText(const QDateTime& value);
  static bool TextToDateTime(const QString& text, QDateTime* value);
  // The date-time counted as 0 (30 December 1899, midnight).
  static QDateTime ZeroDateTime();

 private:
  struct Entry {
    QString key;
    QString value;
  };
  // Names are looked up through hashes of their case-folded form, so that a
  // file of tens of thousands of keys loads in linear time.
  struct Section {
    QString name;
    QList<Entry> entries;
    QHash<QString, qsizetype> index;  // folded key -> position in entries
  };

  const Section* FindSection(const QString& name) const;
  Section& SectionFor(const QString& name);
  const Entry* FindEntry(const QString& section, const QString& key) const;
  void ReindexSections();
  static void ReindexEntries(Section& s);

  QString FFileName;
  bool FLoadedOk = true;
  QList<Section> FSections;
  QHash<QString, qsizetype> FSectionIndex;  // folded name -> position in FSections
};
