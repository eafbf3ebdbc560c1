/*
 * Parses Shift_JIS bytes into an ordered list of sections, each holding an ordered list of
 * entries. Each list is paired with a hash from the case-folded name to its position, and every
 * lookup goes through those hashes. Writes update an entry in place or append a new one. Removals
 * rebuild the affected hash, because the positions after the removed item shift. Bytes and
 * UpdateFile serialise the lists back in stored order, and the typed reads fall back to the
 * caller's default whenever the text does not convert.
 */
#include "platform/mem_ini_file.h"

#include <QFile>
#include <QSaveFile>
#include <climits>
#include <cmath>

#include "platform/sjis_text.h"

namespace {

// Every hash key passes through this, so "Main" and "MAIN" share one slot while the stored name
// keeps the spelling it was first seen with.
QString Folded(const QString& name) { return name.toCaseFolded(); }

}  // namespace

TMemIniFile::TMemIniFile(const QString& fileName) : FFileName(fileName) {
  // An empty name or a missing file leaves an empty store with FLoadedOk still true; only an
  // existing file that fails to open clears it.
  if (fileName.isEmpty() || !QFile::exists(fileName)) return;
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    FLoadedOk = false;
    return;
  }
  SetBytes(file.readAll());
}

void TMemIniFile::SetBytes(const QByteArray& bytes) {
  // Clearing first makes a second call replace the contents rather than merge into them; FLoadedOk
  // is left as it was.
  Clear();
  const QString text = sjis::Decode(bytes);
  Section* current = nullptr;
  // Only '\n' splits lines; trimming then strips the '\r' that CRLF files leave at each line's
  // end.
  for (QString line : text.split(QLatin1Char('\n'))) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
    // A header seen again, in any case, resumes the earlier section through SectionFor, so its
    // keys merge there and the first spelling of the name stays.
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      current = &SectionFor(line.mid(1, line.size() - 2).trimmed());
      continue;
    }
    // Lines before the first section, and lines without "=", carry nothing.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // eq <= 0 also drops lines such as "=value", whose key would be empty.
    if (!current || eq <= 0) continue;
    const QString key = line.left(eq).trimmed();
    const QString value = line.mid(eq + 1).trimmed();
    // A repeated key: the first one wins, as lookups do.
    const QString folded = Folded(key);
    if (current->index.contains(folded)) continue;
    // The position is recorded before the append, so it equals the index the new entry receives.
    current->index.insert(folded, current->entries.size());
    current->entries.append({key, value});
  }
}

QByteArray TMemIniFile::Bytes() const {
  QString text;
  for (const Section& s : FSections) {
    // Every section, the last included, is followed by a blank line; comments and lines dropped
    // while parsing are not written back.
    text += QLatin1Char('[') + s.name + QStringLiteral("]\r\n");
    for (const Entry& e : s.entries) text += e.key + QLatin1Char('=') + e.value + QStringLiteral("\r\n");
    text += QStringLiteral("\r\n");
  }
  return sjis::Encode(text);
}

bool TMemIniFile::UpdateFile() const {
  if (FFileName.isEmpty()) return false;
  QSaveFile file(FFileName);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(Bytes());
  // The target file is replaced only by commit, and its result is what the caller gets.
  return file.commit();
}

const TMemIniFile::Section* TMemIniFile::FindSection(const QString& name) const {
  const auto it = FSectionIndex.constFind(Folded(name));
  // The returned pointer points into FSections and stays valid only until the next change to the
  // store.
  return it == FSectionIndex.cend() ? nullptr : &FSections[*it];
}

TMemIniFile::Section& TMemIniFile::SectionFor(const QString& name) {
  const QString folded = Folded(name);
  const auto it = FSectionIndex.constFind(folded);
  if (it != FSectionIndex.cend()) return FSections[*it];
  FSectionIndex.insert(folded, FSections.size());
  FSections.append({name, {}, {}});
  return FSections.last();
}

const TMemIniFile::Entry* TMemIniFile::FindEntry(const QString& section, const QString& key) const {
  const Section* s = FindSection(section);
  if (!s) return nullptr;
  const auto it = s->index.constFind(Folded(key));
  return it == s->index.cend() ? nullptr : &s->entries[*it];
}

// Called after a removal: every position past the removed section has dropped by one, so the whole
// hash is rebuilt.
void TMemIniFile::ReindexSections() {
  FSectionIndex.clear();
  for (qsizetype i = 0; i < FSections.size(); ++i) FSectionIndex.insert(Folded(FSections[i].name), i);
}

void TMemIniFile::ReindexEntries(Section& s) {
  s.index.clear();
  for (qsizetype i = 0; i < s.entries.size(); ++i) s.index.insert(Folded(s.entries[i].key), i);
}

QString TMemIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
  const Entry* e = FindEntry(section, key);
  return e ? e->value : def;
}

int TMemIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
  int v = 0;
  const Entry* e = FindEntry(section, key);
  return (e && TextToInt(e->value, &v)) ? v : def;
}

bool TMemIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
  // Any nonzero integer reads as true; text such as "yes" does not convert and gives `def`.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double TMemIniFile::ReadFloat(const QString& section, const QString& key, double def) const {
  double v = 0;
  const Entry* e = FindEntry(section, key);
  return (e && TextToFloat(e->value, &v)) ? v : def;
}

QDateTime TMemIniFile::ReadDateTime(const QString& section, const QString& key, const QDateTime& def) const {
  QDateTime v;
  const Entry* e = FindEntry(section, key);
  return (e && TextToDateTime(e->value, &v)) ? v : def;
}

void TMemIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  // Line breaks would split the entry and corrupt the file: keep them out.
  QString clean = value;
  clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  Section& s = SectionFor(section);
  const QString folded = Folded(key);
  const auto it = s.index.constFind(folded);
  // An existing key keeps its original spelling: writing "KEY" over a stored "Key" changes only
  // the value.
  if (it != s.index.cend()) {
    s.entries[*it].value = clean;
    return;
  }
  s.index.insert(folded, s.entries.size());
  s.entries.append({key, clean});
}

void TMemIniFile::WriteInteger(const QString& section, const QString& key, int value) {
  WriteString(section, key, QString::number(value));
}

void TMemIniFile::WriteBool(const QString& section, const QString& key, bool value) {
  WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TMemIniFile::WriteFloat(const QString& section, const QString& key, double value) {
  WriteString(section, key, FloatToText(value));
}

void TMemIniFile::WriteDateTime(const QString& section, const QString& key, const QDateTime& value) {
  WriteString(section, key, DateTimeToText(value));
}

bool TMemIniFile::SectionExists(const QString& section) const { return FindSection(section) != nullptr; }

bool TMemIniFile::ValueExists(const QString& section, const QString& key) const {
  return FindEntry(section, key) != nullptr;
}

QStringList TMemIniFile::Sections() const {
  QStringList names;
  for (const Section& s : FSections) names << s.name;
  return names;
}

QStringList TMemIniFile::Keys(const QString& section) const {
  QStringList keys;
  if (const Section* s = FindSection(section))
    for (const Entry& e : s->entries) keys << e.key;
  return keys;
}

void TMemIniFile::EraseSection(const QString& section) {
  const auto it = FSectionIndex.constFind(Folded(section));
  if (it == FSectionIndex.cend()) return;
  FSections.removeAt(*it);
  ReindexSections();
}

void TMemIniFile::DeleteKey(const QString& section, const QString& key) {
  const auto it = FSectionIndex.constFind(Folded(section));
  if (it == FSectionIndex.cend()) return;
  Section& s = FSections[*it];
  const auto entry = s.index.constFind(Folded(key));
  if (entry == s.index.cend()) return;
  s.entries.removeAt(*entry);
  // Entries after the removed one have shifted down, so the section's hash is rebuilt from the
  // list.
  ReindexEntries(s);
}

QString TMemIniFile::FloatToText(double value) {
  if (value == 0) return QStringLiteral("0");  // also turns -0 into 0
  // Fifteen significant digits; for example 0.1 gives "0.1", and 1.5e+20 becomes mantissa "1.5"
  // with exponent 20, giving "1.5E20".
  QString text = QString::number(value, 'g', 15);
  // "1e-05" → "1E-5", "1e+20" → "1E20": the platform's general number form.
  const qsizetype e = text.indexOf(QLatin1Char('e'));
  if (e >= 0) {
    QString mantissa = text.left(e);
    int exponent = text.mid(e + 1).toInt();
    text = mantissa + QLatin1Char('E') + QString::number(exponent);
  }
  return text;
}

bool TMemIniFile::TextToInt(const QString& text, int* value) {
  const QString t = text.trimmed();
  bool ok = false;
  qlonglong v = 0;
  // "$1F" and "0x1f" both read as 31 in base 16; "3000000000" parses as a qlonglong but fails the
  // range check below, so the caller gets its default.
  if (t.startsWith(QLatin1Char('$')))
    v = t.mid(1).toLongLong(&ok, 16);
  else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
    v = t.mid(2).toLongLong(&ok, 16);
  else
    v = t.toLongLong(&ok, 10);
  if (!ok || v < INT_MIN || v > INT_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

bool TMemIniFile::TextToFloat(const QString& text, double* value) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  // A value that parses to infinity or NaN counts as unconvertible, just like unparseable text.
  if (!ok || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

QDateTime TMemIniFile::ZeroDateTime() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0)); }

QString TMemIniFile::DateTimeToText(const QDateTime& value) {
  // A midnight value is written as the date alone; TextToDateTime reads it back through its
  // date-only format as midnight.
  if (value.time() == QTime(0, 0)) return value.toString(QStringLiteral("yyyy/MM/dd"));
  return value.toString(QStringLiteral("yyyy/MM/dd H:mm:ss"));
}

bool TMemIniFile::TextToDateTime(const QString& text, QDateTime* value) {
  const QString t = text.trimmed();
  // Formats are tried from the most specific down; the single-letter fields also accept the
  // zero-padded text that DateTimeToText writes, and the last format takes the ISO form with "T".
  for (const char* format : {"yyyy/M/d H:m:s", "yyyy/M/d H:m", "yyyy/M/d", "yyyy-MM-ddTHH:mm:ss"}) {
    const QDateTime v = QDateTime::fromString(t, QLatin1String(format));
    if (v.isValid()) {
      *value = v;
      return true;
    }
  }
  return false;
}
