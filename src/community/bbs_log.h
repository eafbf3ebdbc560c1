#pragma once
// The board's log: line 0 the header ("0", title, "Reserved", "Reserved",
// "0", "ID"), every other line a post (number, name, mail, message, time, ID,
// separated by TAB) or a deleted post (its number and a TAB).
//
// Shared by the server's connection threads and the window's thread: every
// member takes the one lock, so a post's number and its place in the log are
// decided together and readers always see whole lines.

#include <QString>
#include <QStringList>
#include <mutex>

struct TBBSPost {
  QString Name;
  QString Mail;
  QString Message;
  qint64 Time = 0;
  QString ID;
};

class TBBSLog {
 public:
  // Appends a post numbered after the current line count; returns the line as
  // stored, or an empty text (nothing stored) when the log has no header yet.
  // TAB and line breaks in the fields are replaced, so a post stays one line.
  QString Append(const TBBSPost& post);
  // Cuts the first line numbered `number` down to its number and a TAB. False
  // when there is no such post.
  bool Delete(int number);
  // Empties the log and writes a header with `title`.
  void Reset(const QString& title);
  // Rewrites the header's title; adds a header when the log is empty.
  void SetTitle(const QString& title);

  QStringList Lines() const;
  int Count() const;
  bool HasHeader() const;
  QString Title() const;

  // Replaces the log with a file's lines (Shift_JIS, or UTF-8/UTF-16 with a
  // byte-order mark). False, log unchanged, when the file cannot be read.
  bool LoadFromFile(const QString& path);
  // Writes the lines, CR LF separated, as UTF-8 with a byte-order mark (so any
  // post survives; older Shift_JIS logs still load). The file is replaced
  // atomically; saves from several threads are written one after the other,
  // each with the log as it is when its turn comes. False on failure.
  bool SaveToFile(const QString& path) const;

  static QString HeaderLine(const QString& title);
  // The fields of a line; a line with fewer than three fields is not shown.
  static QStringList Fields(const QString& line) { return line.split(QLatin1Char('\t')); }
  static bool Shown(const QString& line) { return Fields(line).size() >= 3; }

 private:
  mutable std::mutex FLock;
  mutable std::mutex FSaveLock;
  QStringList FLines;
};
