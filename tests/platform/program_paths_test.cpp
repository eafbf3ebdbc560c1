// Which layout the program finds itself in, and the first installed run:
// the user's folders made, an earlier program directory's files taken over
// once and never over the user's own, a folder that cannot be made refused.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/program_paths.h"

namespace {

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class ProgramPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    qputenv("XDG_CONFIG_HOME", Path("user/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", Path("user/data").toLocal8Bit());
    // An installed prefix: the program in bin/, the data files in share/tavirel.
    ASSERT_TRUE(QDir().mkpath(Path("usr/bin")) && QDir().mkpath(Path("usr/lib/tavirel")));
    for (const char* name : {"Messages.ini", "Empty.ini", "sound/ding.wav"})
      ASSERT_TRUE(WriteFile(Path("usr/share/tavirel/") + name, "shipped"));
  }
  void TearDown() override {
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
  }
  QString Path(const QString& rel) const { return root.filePath(rel); }

  QTemporaryDir root;
};

TEST_F(ProgramPaths, LayoutFollowsWhereTheDataFilesAre) {
  // A folder with its own data files (the build folder) is a program directory,
  // even inside a prefix; so is a folder with none anywhere.
  ASSERT_TRUE(WriteFile(Path("build/Messages.ini"), "x"));
  ASSERT_TRUE(QDir().mkpath(Path("bare/bin")));
  for (const QString& dir : {Path("build"), Path("bare/bin")}) {
    const TProgramPaths p = TProgramPaths::ForExecutable(dir);
    EXPECT_FALSE(p.Installed);
    for (const QString& d : {p.ModuleDir, p.DataDir, p.SettingsDir, p.WriteDir}) EXPECT_EQ(d, dir);
    EXPECT_TRUE(p.RecordingDir.isEmpty());
  }
  const TProgramPaths p = TProgramPaths::ForExecutable(Path("usr/bin"));
  EXPECT_TRUE(p.Installed);
  EXPECT_EQ(p.ModuleDir, Path("usr/lib/tavirel"));
  EXPECT_EQ(p.DataDir, Path("usr/share/tavirel"));
  EXPECT_EQ(p.SettingsDir, Path("user/config/tavirel"));
  EXPECT_EQ(p.WriteDir, Path("user/data/tavirel"));
  EXPECT_EQ(p.RecordingDir, Path("user/data/tavirel/recordings"));
}

TEST_F(ProgramPaths, HomeFolderIsAProgramDirectoryThatAnInstalledProgramFillsIn) {
  ASSERT_TRUE(WriteFile(Path("build/Messages.ini"), "x"));
  ASSERT_TRUE(WriteFile(Path("full/Messages.ini"), "x"));
  ASSERT_TRUE(QDir().mkpath(Path("station")));
  const struct {
    const char* exe;
    const char* home;
    const char* modules;
    const char* data;
  } cases[] = {
      {"build", "station", "station", "station"},  // as always from the build folder
      {"usr/bin", "full", "full", "full"},         // a complete program directory stays one
      {"usr/bin", "station", "usr/lib/tavirel", "usr/share/tavirel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.exe) + " --home " + c.home);
    const TProgramPaths p = TProgramPaths::ForHome(Path(c.home), Path(c.exe));
    EXPECT_FALSE(p.Installed) << "nothing goes to the XDG folders";
    EXPECT_EQ(p.ModuleDir, Path(c.modules));
    EXPECT_EQ(p.DataDir, Path(c.data));
    EXPECT_EQ(p.SettingsDir, Path(c.home));
    EXPECT_EQ(p.WriteDir, Path(c.home));
  }
}

TEST_F(ProgramPaths, FirstRunTakesOverAnEarlierProgramDirectoryOnce) {
  const QString legacy = Path("old");
  for (const char* name : {"settings.ini", "preset.ini", "Eq.ini", "sound.ini", "bbs.ini", "bbs/2026_01_02 03_04_05.log"})
    ASSERT_TRUE(WriteFile(legacy + "/" + name, QByteArray("old ") + name));
  const TProgramPaths p = TProgramPaths::ForExecutable(Path("usr/bin"));
  QString error;
  ASSERT_TRUE(p.PrepareUserFolders(legacy, &error)) << error.toStdString();
  EXPECT_EQ(ReadFile(Path("user/config/tavirel/settings.ini")), "old settings.ini");
  for (const char* name : {"preset.ini", "Eq.ini", "sound.ini", "bbs.ini", "bbs/2026_01_02 03_04_05.log"})
    EXPECT_EQ(ReadFile(Path("user/data/tavirel/") + name), QByteArray("old ") + name);
  EXPECT_EQ(ReadFile(Path("user/config/tavirel/Empty.ini")), "shipped") << "the settings store's probe file";
  EXPECT_EQ(ReadFile(Path("user/data/tavirel/sound/ding.wav")), "shipped");
  EXPECT_TRUE(QFileInfo(p.RecordingDir).isDir());
  EXPECT_EQ(ReadFile(legacy + "/settings.ini"), "old settings.ini") << "copied, not moved";

  // Later runs keep the user's own files, whatever the old folder holds now,
  // and a jingle the user removed stays removed.
  ASSERT_TRUE(WriteFile(Path("user/config/tavirel/settings.ini"), "mine"));
  ASSERT_TRUE(QFile::remove(Path("user/data/tavirel/preset.ini")));
  ASSERT_TRUE(QFile::remove(Path("user/data/tavirel/sound/ding.wav")));
  ASSERT_TRUE(p.PrepareUserFolders(legacy, &error));
  EXPECT_EQ(ReadFile(Path("user/config/tavirel/settings.ini")), "mine");
  EXPECT_FALSE(QFile::exists(Path("user/data/tavirel/preset.ini")));
  EXPECT_FALSE(QFile::exists(Path("user/data/tavirel/sound/ding.wav")));
}

TEST_F(ProgramPaths, FolderThatCannotBeMadeIsNamed) {
  ASSERT_TRUE(WriteFile(Path("user/config"), "a file where the folder should be"));
  QString error;
  EXPECT_FALSE(TProgramPaths::ForExecutable(Path("usr/bin")).PrepareUserFolders({}, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("を作成できません"))) << error.toStdString();
  EXPECT_TRUE(error.contains(Path("user/config/tavirel"))) << error.toStdString();
  // A program directory needs nothing made.
  EXPECT_TRUE(TProgramPaths::ProgramDirectory(Path("usr/bin")).PrepareUserFolders({}, &error));
}

}  // namespace
