/*
 * Moves settings between "settings.ini" and control values, using an in-memory INI file and the
 * key table. Load reads every key with its default and converts old volume keys. When the file
 * exists but is damaged, Load starts from defaults, keeps the damaged file under the ".bad" name
 * and writes the defaults in its place. Save starts from the current file, writes the given values
 * and the window placement over it, and replaces the file whole through QSaveFile.
 * LoadFormPlacement reads the "Form1" section on its own.
 */
#include "app/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>

#include "platform/mem_ini_file.h"

namespace {

// `def` is in the file's representation: the key's type picks the typed read and the matching
// conversion of the default.
QVariant ReadFileValue(const TMemIniFile& ini, const TSettingKey& k, const QVariant& def) {
  switch (k.type) {
    case TSettingType::Text: return ini.ReadString(k.section, k.key, def.toString());
    case TSettingType::Integer: return ini.ReadInteger(k.section, k.key, def.toInt());
    case TSettingType::Boolean: return ini.ReadBool(k.section, k.key, def.toBool());
    case TSettingType::Float: return ini.ReadFloat(k.section, k.key, def.toDouble());
    case TSettingType::DateTime: return ini.ReadDateTime(k.section, k.key, def.toDateTime());
  }
  return def;
}

void WriteFileValue(TMemIniFile& ini, const TSettingKey& k, const QVariant& v) {
  switch (k.type) {
    case TSettingType::Text: ini.WriteString(k.section, k.key, v.toString()); break;
    case TSettingType::Integer: ini.WriteInteger(k.section, k.key, v.toInt()); break;
    case TSettingType::Boolean: ini.WriteBool(k.section, k.key, v.toBool()); break;
    case TSettingType::Float: ini.WriteFloat(k.section, k.key, v.toDouble()); break;
    case TSettingType::DateTime: ini.WriteDateTime(k.section, k.key, v.toDateTime()); break;
  }
}

// Older files kept three volumes on a 0..65535 scale under other names.
bool ConvertLegacyVolumes(TMemIniFile& ini) {
  struct Legacy {
    const char *oldKey, *newKey;
    int def;
  };
  // Worked numbers: 65535 × 0.015259 rounds to 1000 and 32767 × 0.015259 rounds to 500, the new
  // keys' table defaults.
  static const Legacy kLegacy[] = {{"Live", "LiveNew", 65535}, {"Player", "PlayerNew", 32767},
                                   {"Skype", "SkypeNew", 32767}};
  const QString section = QStringLiteral("Mixing");
  bool changed = false;
  for (const Legacy& l : kLegacy) {
    const QString oldKey = QString::fromLatin1(l.oldKey);
    // Only old keys still present are converted. Each is deleted after its new key is written, so
    // a second run finds nothing and returns false.
    if (!ini.ValueExists(section, oldKey)) continue;
    const int old = ini.ReadInteger(section, oldKey, l.def);
    ini.WriteInteger(section, QString::fromLatin1(l.newKey), static_cast<int>(std::nearbyint(old * 0.015259)));
    ini.DeleteKey(section, oldKey);
    changed = true;
  }
  return changed;
}

// Whether the file holds INI text: no NUL byte (a file zeroed by a crash),
// and when it has any line that is not blank or a comment, a section.
bool LooksLikeSettings(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  if (bytes.contains('\0')) return false;
  bool content = false;
  for (const QByteArray& raw : bytes.split('\n')) {
    const QByteArray line = raw.trimmed();
    // The first section line decides, whatever came before it. A file holding only "Port=8000"
    // gives false, while an empty or comment-only file gives true.
    if (line.startsWith('[') && line.endsWith(']')) return true;
    if (!line.isEmpty() && !line.startsWith(';')) content = true;
  }
  return !content;
}

}  // namespace

TSettingsStore::TSettingsStore(const QString& programDir, bool writable)
    : FFileName(QDir(programDir).filePath(QStringLiteral("settings.ini"))), FWritable(writable) {}

bool TSettingsStore::ProbeWritable(const QString& programDir) {
  const QDir dir(programDir);
  const QString copy = dir.filePath(QStringLiteral("Empty2.ini"));
  QFile::remove(copy);  // a copy left over from a crash would make the copy fail
  if (!QFile::copy(dir.filePath(QStringLiteral("Empty.ini")), copy)) return false;
  QFile::remove(copy);
  return true;
}

TSettingsValues TSettingsStore::Load(const TSettingsValues& runtimeDefaults, QString* notice) const {
  TMemIniFile ini(FFileName);
  // A missing file is not damaged: it simply yields every default, with no notice and no ".bad"
  // copy.
  const bool damaged = QFileInfo::exists(FFileName) && (!ini.LoadedOk() || !LooksLikeSettings(FFileName));
  // Clearing makes every read below fall back to its default. Old volume keys are converted only
  // in an undamaged file.
  if (damaged) ini.Clear();
  else if (ConvertLegacyVolumes(ini) && FWritable) ini.UpdateFile();

  TSettingsValues values;
  for (const TSettingKey& k : SettingKeys()) {
    // A runtime key whose id the caller did not supply falls back to the table's file default.
    const QVariant def = k.runtimeDefault ? runtimeDefaults.value(k.Id(), k.fileDefault) : k.fileDefault;
    values.insert(k.Id(), SettingToControl(k, ReadFileValue(ini, k, def)));
  }
  if (!damaged) return values;

  const QString shown = QDir::toNativeSeparators(FFileName);
  QString text = QStringLiteral("設定ファイル %1 を読み込めませんでした。既定の設定で始めます。").arg(shown);
  if (FWritable) {
    // The damaged file stays for the user to look at; the defaults take its place.
    QFile::remove(BadFileName());
    QString error;
    if (!QFile::rename(FFileName, BadFileName())) {
      text += QStringLiteral("\n元のファイルを %1 として残せませんでした。").arg(QDir::toNativeSeparators(BadFileName()));
    } else {
      text += QStringLiteral("\n元のファイルは %1 として残しました。").arg(QDir::toNativeSeparators(BadFileName()));
      // The original now sits under the ".bad" name, so this writes a file of defaults into the
      // original path.
      if (!Save(values, std::nullopt, &error))
        text += QStringLiteral("\n既定の設定を書き込めませんでした: %1").arg(error);
    }
  }
  // `notice` is set only on this damaged path; a normal load leaves it untouched.
  if (notice) *notice = text;
  return values;
}

bool TSettingsStore::Save(const TSettingsValues& values, const std::optional<TFormPlacement>& placement,
                          QString* error) const {
  if (!FWritable) {
    if (error) *error = QStringLiteral("フォルダに書き込めません");
    return false;
  }
  TMemIniFile ini(FFileName);
  // Unknown entries of a damaged file are not worth keeping (Load kept the file aside).
  if (!ini.LoadedOk() || (QFileInfo::exists(FFileName) && !LooksLikeSettings(FFileName))) ini.Clear();
  // Converting here keeps an old volume key from surviving beside its new one in the saved file.
  ConvertLegacyVolumes(ini);
  for (const TSettingKey& k : SettingKeys()) {
    const auto it = values.constFind(k.Id());
    const QVariant fileValue =
        it != values.constEnd() ? SettingToFile(k, *it) : ReadFileValue(ini, k, k.fileDefault);
    WriteFileValue(ini, k, fileValue);
  }
  if (placement) {
    const QString s = QStringLiteral("Form1");
    ini.WriteInteger(s, QStringLiteral("Left"), placement->left);
    ini.WriteInteger(s, QStringLiteral("Top"), placement->top);
    ini.WriteInteger(s, QStringLiteral("Right"), placement->right);
    ini.WriteInteger(s, QStringLiteral("Bottom"), placement->bottom);
    ini.WriteBool(s, QStringLiteral("Maximized"), placement->maximized);
  }
  // Written whole beside the old file and then put in its place: a failed
  // write leaves the old file as it was.
  QSaveFile file(FFileName);
  QString why;
  if (!file.open(QIODevice::WriteOnly)) why = file.errorString();
  else if (file.write(ini.Bytes()) < 0 || !file.commit()) why = file.errorString();
  if (why.isEmpty()) return true;
  if (error) *error = why;
  return false;
}

std::optional<TFormPlacement> TSettingsStore::LoadFormPlacement() const {
  const TMemIniFile ini(FFileName);
  const QString s = QStringLiteral("Form1");
  for (const char* key : {"Left", "Top", "Right", "Bottom"})
    if (!ini.ValueExists(s, QString::fromLatin1(key))) return std::nullopt;
  TFormPlacement p;
  p.left = ini.ReadInteger(s, QStringLiteral("Left"), 0);
  p.top = ini.ReadInteger(s, QStringLiteral("Top"), 0);
  p.right = ini.ReadInteger(s, QStringLiteral("Right"), 0);
  p.bottom = ini.ReadInteger(s, QStringLiteral("Bottom"), 0);
  p.maximized = ini.ReadBool(s, QStringLiteral("Maximized"), false);
  // An empty or inverted rectangle counts as no placement, e.g. Left 100 with Right 100.
  if (p.right <= p.left || p.bottom <= p.top) return std::nullopt;
  return p;
}
