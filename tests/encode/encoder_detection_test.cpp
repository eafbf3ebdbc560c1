#include "encode/encoder_detection.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/test_env.h"

namespace {

QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "test_encode_encoder_detection";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  return *app;
}
[[maybe_unused]] QCoreApplication& kApp = App();

QString Built(const char* name) {
  return QDir(testenv::ProgramDir()).filePath(QStringLiteral("encoder/") + name);
}

}  // namespace

// A program folder as an installation may leave it: launchers whose system
// program is there or missing, a copy that cannot run, a dangling link.
TEST(EncoderDetection, LaunchersCountOnlyWhenTheProgramBehindThemIsThere) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir("encoder"));
  const QString encoder = dir.filePath("encoder/");
  ASSERT_TRUE(QFile::copy(MISSING_TARGET_LAUNCHER, encoder + "lame"));  // runs a lame that is not installed
  ASSERT_TRUE(QFile::copy(Built("oggenc2"), encoder + "oggenc2"));      // the system's oggenc is installed
  ASSERT_TRUE(QFile::copy(Built("ZadaVarede"), encoder + "ZadaVarede"));
  QFile::setPermissions(encoder + "ZadaVarede", QFile::ReadOwner | QFile::WriteOwner);  // not executable
  ASSERT_TRUE(QFile::link(encoder + "gone", encoder + "qaac"));

  const struct {
    TCurrentMode mode;
    bool present;
  } cases[] = {{TCurrentMode::cmLame, false},
               {TCurrentMode::cmOgg, true},
               {TCurrentMode::cmMP3, false},
               {TCurrentMode::cmAAC, false},
               {TCurrentMode::cmACM, false}};
  const TCurrentModes found = TEncoderDetection::Detect(dir.path());
  for (const auto& c : cases) {
    EXPECT_EQ(TEncoderDetection::ProgramPresent(dir.path(), c.mode), c.present) << static_cast<int>(c.mode);
    EXPECT_EQ(found.Contains(c.mode), c.present) << static_cast<int>(c.mode);
  }

  // The installed build finds every command-line engine.
  const TCurrentModes built = TEncoderDetection::Detect(testenv::ProgramDir());
  for (TCurrentMode m : {TCurrentMode::cmMP3, TCurrentMode::cmLame, TCurrentMode::cmOgg, TCurrentMode::cmAAC})
    EXPECT_TRUE(built.Contains(m)) << static_cast<int>(m);
}
