#include "platform/program_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

// Where the installed layout keeps its parts, relative to the folder of the
// installed executable (set by the build from its install directories).
#ifndef TAVIREL_INSTALL_MODULE_REL
#define TAVIREL_INSTALL_MODULE_REL "../lib/tavirel"
#endif
#ifndef TAVIREL_INSTALL_DATA_REL
#define TAVIREL_INSTALL_DATA_REL "../share/tavirel"
#endif

namespace {

// The data file every layout has; its presence tells the layouts apart.
const QString kMarker = QStringLiteral("Messages.ini");

QString UserFolder(QStandardPaths::StandardLocation location) {
  return QDir(QStandardPaths::writableLocation(location)).filePath(QStringLiteral("tavirel"));
}

// Copies `name` from `from` to `to` unless the target exists; a missing source is no error.
void CopyIfAbsent(const QString& from, const QString& to, const QString& name) {
  const QString source = QDir(from).filePath(name), target = QDir(to).filePath(name);
  if (QFileInfo(source).isFile() && !QFileInfo::exists(target)) QFile::copy(source, target);
}

}  // namespace

TProgramPaths TProgramPaths::ProgramDirectory(const QString& dir) {
  TProgramPaths p;
  p.ModuleDir = p.DataDir = p.SettingsDir = p.WriteDir = dir;
  return p;
}

TProgramPaths TProgramPaths::ForExecutable(const QString& exeDir) {
  const QDir bin(exeDir);
  const QString data = QDir::cleanPath(bin.filePath(QStringLiteral(TAVIREL_INSTALL_DATA_REL)));
  if (QFileInfo(bin.filePath(kMarker)).isFile() || !QFileInfo(QDir(data).filePath(kMarker)).isFile())
    return ProgramDirectory(exeDir);
  TProgramPaths p;
  p.Installed = true;
  p.ModuleDir = QDir::cleanPath(bin.filePath(QStringLiteral(TAVIREL_INSTALL_MODULE_REL)));
  p.DataDir = data;
  // GenericConfig/GenericData: $XDG_CONFIG_HOME and $XDG_DATA_HOME, with the
  // usual defaults, without the application name Qt would otherwise add.
  p.SettingsDir = UserFolder(QStandardPaths::GenericConfigLocation);
  p.WriteDir = UserFolder(QStandardPaths::GenericDataLocation);
  p.RecordingDir = QDir(p.WriteDir).filePath(QStringLiteral("recordings"));
  return p;
}

TProgramPaths TProgramPaths::ForHome(const QString& home, const QString& exeDir) {
  TProgramPaths p = ProgramDirectory(home);
  const TProgramPaths installed = ForExecutable(exeDir);
  if (installed.Installed && !QFileInfo(QDir(home).filePath(kMarker)).isFile()) {
    p.ModuleDir = installed.ModuleDir;
    p.DataDir = installed.DataDir;
  }
  return p;
}

bool TProgramPaths::PrepareUserFolders(const QString& legacyDir, QString* error) const {
  if (!Installed) return true;
  for (const QString& dir : {SettingsDir, WriteDir, RecordingDir}) {
    if (!QDir().mkpath(dir)) {
      if (error) *error = QStringLiteral("フォルダ %1 を作成できません").arg(QDir::toNativeSeparators(dir));
      return false;
    }
  }
  // First run: what an earlier program directory kept comes along.
  const QDir legacy(legacyDir);
  const bool firstRun = !QFileInfo::exists(QDir(SettingsDir).filePath(QStringLiteral("settings.ini")));
  if (firstRun && !legacyDir.isEmpty() && legacy.exists(QStringLiteral("settings.ini"))) {
    CopyIfAbsent(legacyDir, SettingsDir, QStringLiteral("settings.ini"));
    for (const char* name : {"preset.ini", "Eq.ini", "sound.ini", "bbs.ini"})
      CopyIfAbsent(legacyDir, WriteDir, QString::fromLatin1(name));
    const QString logs = legacy.filePath(QStringLiteral("bbs"));
    const QStringList logFiles = QDir(logs).entryList({QStringLiteral("*.log")}, QDir::Files);
    if (!logFiles.isEmpty() && QDir().mkpath(QDir(WriteDir).filePath(QStringLiteral("bbs"))))
      for (const QString& name : logFiles) CopyIfAbsent(logs, QDir(WriteDir).filePath(QStringLiteral("bbs")), name);
  }
  // The sound pads' folder is the user's own, as sound/ of a program
  // directory was: it starts with the jingles that come with the program.
  const QString sounds = QDir(WriteDir).filePath(QStringLiteral("sound"));
  if (!QFileInfo::exists(sounds) && QDir().mkpath(sounds)) {
    const QString shipped = QDir(DataDir).filePath(QStringLiteral("sound"));
    for (const QString& name : QDir(shipped).entryList(QDir::Files)) CopyIfAbsent(shipped, sounds, name);
  }
  // The settings store keeps settings only in a folder that has the probe file.
  CopyIfAbsent(DataDir, SettingsDir, QStringLiteral("Empty.ini"));
  return true;
}
