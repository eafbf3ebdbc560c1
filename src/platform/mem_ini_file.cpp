#include "platform/mem_ini_file.h"

#include <QFile>
#include <QSaveFile>
#include <climits>
#include <cmath>

#include "platform/sjis_text.h"

namespace {

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

TMemIniFile::TMemIniFile(const QString& fileName) : FFileName(fileName) {
  if (fileName.isEmpty() || !QFile::exists(fileName)) return;
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    FLoadedOk = false;
    return;
  }
  SetBytes(file.readAll());
}

void TMemIniFile::SetBytes(const QByteArray& bytes) {
  FSections.clear();
  const QString text = sjis::Decode(bytes);
  Section* current = nullptr;
  for (QString line : text.split(QLatin1Char('\n'))) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      current = &SectionFor(line.mid(1, line.size() - 2).trimmed());
      continue;
    }
    // Lines before the first section, and lines without "=", carry nothing.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (!current || eq <= 0) continue;
    const QString key = line.left(eq).trimmed();
    const QString value = line.mid(eq + 1).trimmed();
    bool replaced = false;
    for (Entry& e : current->entries) {
      if (SameName(e.key, key)) {  // a repeated key: the first one wins, as lookups do
        replaced = true;
        break;
      }
    }
    if (!replaced) current->entries.append({key, value});
  }
}

QByteArray TMemIniFile::Bytes() const {
  QString text;
  for (const Section& s : FSections) {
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
  return file.commit();
}

const TMemIniFile::Section* TMemIniFile::FindSection(const QString& name) const {
  for (const Section& s : FSections)
    if (SameName(s.name, name)) return &s;
  return nullptr;
}

TMemIniFile::Section& TMemIniFile::SectionFor(const QString& name) {
  for (Section& s : FSections)
    if (SameName(s.name, name)) return s;
  FSections.append({name, {}});
  return FSections.last();
}

const TMemIniFile::Entry* TMemIniFile::FindEntry(const QString& section, const QString& key) const {
  const Section* s = FindSection(section);
  if (!s) return nullptr;
  for (const Entry& e : s->entries)
    if (SameName(e.key, key)) return &e;
  return nullptr;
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
  for (Entry& e : s.entries) {
    if (SameName(e.key, key)) {
      e.value = clean;
      return;
    }
  }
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
  FSections.removeIf([&](const Section& s) { return SameName(s.name, section); });
}

void TMemIniFile::DeleteKey(const QString& section, const QString& key) {
  for (Section& s : FSections)
    if (SameName(s.name, section)) s.entries.removeIf([&](const Entry& e) { return SameName(e.key, key); });
}

QString TMemIniFile::FloatToText(double value) {
  if (value == 0) return QStringLiteral("0");  // also turns -0 into 0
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
  if (!ok || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

QDateTime TMemIniFile::ZeroDateTime() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0)); }

QString TMemIniFile::DateTimeToText(const QDateTime& value) {
  if (value.time() == QTime(0, 0)) return value.toString(QStringLiteral("yyyy/MM/dd"));
  return value.toString(QStringLiteral("yyyy/MM/dd H:mm:ss"));
}

bool TMemIniFile::TextToDateTime(const QString& text, QDateTime* value) {
  const QString t = text.trimmed();
  for (const char* format : {"yyyy/M/d H:m:s", "yyyy/M/d H:m", "yyyy/M/d", "yyyy-MM-ddTHH:mm:ss"}) {
    const QDateTime v = QDateTime::fromString(t, QLatin1String(format));
    if (v.isValid()) {
      *value = v;
      return true;
    }
  }
  return false;
}
