#include "community/bbs_log.h"

#include <QFile>
#include <QSaveFile>

#include "platform/sjis_text.h"

namespace {

QString OneLine(QString field) {
  // Tabs become full-width spaces and line breaks become "<br>", keeping the field and line
  // separators unambiguous.
  field.replace(QLatin1Char('\t'), QChar(0x3000));
  // CRLF is replaced before the lone CR and LF, so it becomes one "<br>", not two.
  field.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
  field.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
  field.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
  return field;
}

}  // namespace

QString TBBSLog::HeaderLine(const QString& title) {
  return QStringList{QStringLiteral("0"),        OneLine(title),      QStringLiteral("Reserved"),
                     QStringLiteral("Reserved"), QStringLiteral("0"), QStringLiteral("ID")}
      .join(QLatin1Char('\t'));
}

QString TBBSLog::Append(const TBBSPost& post) {
  std::lock_guard lock(FLock);
  // Without a header nothing is appended; the empty string tells AddPost so.
  if (FLines.isEmpty()) return {};
  const QString line =
      QStringList{QString::number(FLines.size()), OneLine(post.Name),         OneLine(post.Mail),
                  OneLine(post.Message),          QString::number(post.Time), OneLine(post.ID)}
          .join(QLatin1Char('\t'));
  FLines.append(line);
  return line;
}

bool TBBSLog::Delete(int number) {
  std::lock_guard lock(FLock);
  const QString prefix = QString::number(number);
  for (qsizetype i = 1; i < FLines.size(); ++i) {
    if (Fields(FLines[i]).first() == prefix) {
      if (!Shown(FLines[i])) return false;
      // The line shrinks to its number and a tab, so later numbers stay put. The Shown test makes
      // a second delete of the same post return false.
      FLines[i] = prefix + QLatin1Char('\t');
      return true;
    }
  }
  return false;
}

void TBBSLog::Reset(const QString& title) {
  std::lock_guard lock(FLock);
  FLines = QStringList{HeaderLine(title)};
}

void TBBSLog::SetTitle(const QString& title) {
  std::lock_guard lock(FLock);
  if (FLines.isEmpty())
    FLines.append(HeaderLine(title));
  else
    FLines[0] = HeaderLine(title);
}

QStringList TBBSLog::Lines() const {
  std::lock_guard lock(FLock);
  return FLines;
}

int TBBSLog::Count() const {
  std::lock_guard lock(FLock);
  return static_cast<int>(FLines.size());
}

bool TBBSLog::HasHeader() const { return Count() > 0; }

QString TBBSLog::Title() const {
  std::lock_guard lock(FLock);
  if (FLines.isEmpty()) return {};
  const QStringList fields = Fields(FLines[0]);
  return fields.size() > 1 ? fields[1] : QString();
}

bool TBBSLog::LoadFromFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  QString text = sjis::DecodeWithBom(file.readAll());
  // CRLF is folded before the lone CR, so Windows files do not gain empty lines.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QStringList lines = text.split(QLatin1Char('\n'));
  // The empty entry after a final newline is dropped, so a file does not grow a blank post on each
  // save and load.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  std::lock_guard lock(FLock);
  FLines = lines;
  return true;
}

bool TBBSLog::SaveToFile(const QString& path) const {
  // FSaveLock keeps two saves from writing at once, while Lines() copies under FLock, so posting
  // is not held up during the write.
  std::lock_guard saveLock(FSaveLock);
  QByteArray bytes("\xEF\xBB\xBF");
  for (const QString& line : Lines()) bytes += line.toUtf8() + "\r\n";
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(bytes);
  // QSaveFile replaces the target only when commit succeeds, so a failed write leaves the old file
  // whole.
  return file.commit();
}
