// Settings that cannot be saved or read, through the broadcast core as the
// program runs it: the user is told, by the dialogs service, with the file's
// name; a damaged file is kept as "settings.ini.bad". As root, a plain chmod
// does not stop a write: the file or folder is made immutable (chattr +i),
// or the file's path is taken by a folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "app/broadcast_core.h"
#include "e2e_support.h"
#include "headless_core.h"
#include "support/test_env.h"

namespace {

using namespace e2e;

[[maybe_unused]] QCoreApplication& kApp = CoreApp("test_e2e_settings_report");

bool Chattr(const QString& flag, const QString& path) {
  const QString chattr = testenv::FindProgram("chattr");
  return !chattr.isEmpty() && QProcess::execute(chattr, {flag, path}) == 0;
}

// Undoes chattr +i even when a check fails, so the folder can be removed.
struct Immutable {
  QString path;
  bool ok;
  explicit Immutable(const QString& p) : path(p), ok(Chattr("+i", p)) {}
  ~Immutable() {
    if (ok) Chattr("-i", path);
  }
};

void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Home {
  QTemporaryDir dir;
  ScriptedDialogs* dialogs = nullptr;
  QString File() const { return dir.filePath("settings.ini"); }
  std::unique_ptr<TBroadcastCore> Core() {
    return MakeHeadlessCore(dir.path(), &dialogs);
  }
};

}  // namespace

TEST(SettingsReport, AFailedSaveIsShownWithTheFileName) {
  const QByteArray before = "[Server]\r\nPort=9000\r\n";
  const struct {
    const char* what;
    std::function<std::unique_ptr<Immutable>(Home&)> block;  // after loading
  } cases[] = {
      {"immutable file", [](Home& h) { return std::make_unique<Immutable>(h.File()); }},
      {"path taken by a folder", [](Home& h) {
         QFile::remove(h.File());
         QDir(h.dir.path()).mkdir("settings.ini");
         return std::unique_ptr<Immutable>();
       }},
      {"immutable folder", [](Home& h) { return std::make_unique<Immutable>(h.dir.path()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Home home;
    Write(home.dir.filePath("Empty.ini"), "");
    Write(home.File(), before);
    auto core = home.Core();
    ASSERT_TRUE(core->SettingsWritable);
    EXPECT_EQ(core->Setting("Server/Port").toInt(), 9000);
    core->SetSetting("Server/Port", 9100);
    const auto blocked = c.block(home);
    if (blocked && !blocked->ok) GTEST_SKIP() << "chattr +i is not available here";
    EXPECT_FALSE(core->SaveSettings());
    ASSERT_EQ(home.dialogs->shown.size(), 1);
    EXPECT_TRUE(home.dialogs->shown[0].contains(home.File())) << home.dialogs->shown[0].toStdString();
    if (QFileInfo(home.File()).isFile()) {
      EXPECT_EQ(Read(home.File()), before);
    }
  }
}

TEST(SettingsReport, AFolderThatRefusedTheProbeIsReportedAtSave) {
  Home home;
  Write(home.dir.filePath("Empty.ini"), "");
  Immutable frozen(home.dir.path());
  if (!frozen.ok) GTEST_SKIP() << "chattr +i is not available here";
  auto core = home.Core();
  EXPECT_FALSE(core->SettingsWritable);
  EXPECT_FALSE(core->SaveSettings());
  ASSERT_EQ(home.dialogs->shown.size(), 1);
  EXPECT_TRUE(home.dialogs->shown[0].contains(home.File()));
}

TEST(SettingsReport, WithoutTheProbeFileNothingIsSavedOrShown) {
  Home home;
  auto core = home.Core();
  EXPECT_FALSE(core->SaveSettings());
  EXPECT_TRUE(home.dialogs->shown.isEmpty());
  EXPECT_FALSE(QFile::exists(home.File()));
}

TEST(SettingsReport, ADamagedFileIsKeptAndTheUserIsTold) {
  Home home;
  Write(home.dir.filePath("Empty.ini"), "");
  const QByteArray zeroed(2048, '\0');
  Write(home.File(), zeroed);
  auto core = home.Core();
  ASSERT_EQ(home.dialogs->shown.size(), 1);
  EXPECT_TRUE(home.dialogs->shown[0].contains(home.File() + ".bad"));
  EXPECT_EQ(Read(home.File() + ".bad"), zeroed);
  EXPECT_EQ(core->Setting("Server/Port").toInt(), 8000);
  EXPECT_TRUE(core->SaveSettings());
  EXPECT_TRUE(Read(home.File()).contains("Port=8000"));
}
