/*
 * Reads board designs. FindDesigns lists the definition files, and Load parses a definition's
 * name=value lines, reading the four templates it names relative to its own folder. Fill
 * substitutes $NAME$ placeholders while pages are built.
 */
#include "community/bbs_design.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "platform/sjis_text.h"

namespace {

QString ReadText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  // A template that cannot be opened reads as empty.
  return sjis::DecodeWithBom(file.readAll());
}

}  // namespace

QStringList TBBSDesign::FindDesigns(const QString& templateDir) {
  QStringList found;
  QDirIterator it(templateDir, {QStringLiteral("*.dsn")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) found.append(it.next());
  // Sorting fixes the order, so SelectDesign's fallback to the first design is deterministic.
  found.sort();
  return found;
}

bool TBBSDesign::Load(const QString& designFile) {
  QFile file(designFile);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QString text = sjis::DecodeWithBom(file.readAll());
  FDefineBase = QFileInfo(designFile).absolutePath();
  QHash<QString, QString> names;
  for (QString line : text.split(QLatin1Char('\n'))) {
    line = line.trimmed();
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Keys are upper-cased, so "head=" matches HEAD. A line without '=' or starting with it is
    // skipped, and a later duplicate key replaces an earlier one.
    if (eq > 0) names.insert(line.left(eq).trimmed().toUpper(), line.mid(eq + 1).trimmed());
  }
  const QDir base(FDefineBase);
  auto read = [&](const char* name) {
    const QString rel = names.value(QString::fromLatin1(name));
    return rel.isEmpty() ? QString() : ReadText(base.filePath(rel));
  };
  FHead = read("HEAD");
  FEach = read("EACH");
  FForm = read("FORM");
  FFoot = read("FOOT");
  // Missing templates do not fail the load; it succeeds once the definition itself was read.
  return true;
}

QString TBBSDesign::Fill(const QString& text, const QHash<QString, QString>& values) {
  QString out;
  out.reserve(text.size());
  qsizetype i = 0;
  while (i < text.size()) {
    const qsizetype open = text.indexOf(QLatin1Char('$'), i);
    if (open < 0) break;
    const qsizetype close = text.indexOf(QLatin1Char('$'), open + 1);
    if (close < 0) break;
    // Example: "cost $5 $NUM$" with NUM = 7. "5 " is not a key, so "cost $5 " is copied and the
    // scan resumes at the second '$'. "NUM" then matches, giving "cost $5 7".
    const auto found = values.constFind(text.mid(open + 1, close - open - 1));
    if (found == values.constEnd()) {
      // Not a placeholder: keep the first "$" and look again from the second.
      out += QStringView(text).mid(i, close - i);
      i = close;
      continue;
    }
    out += QStringView(text).mid(i, open - i);
    out += *found;
    // The scan resumes after the closing '$', so an inserted value is never rescanned.
    i = close + 1;
  }
  // Text after the last placeholder, or after an unmatched '$', is copied unchanged.
  out += QStringView(text).mid(i);
  return out;
}
