// The program binary run unattended: its command line, its exit status, and
// that a headless run never waits on a dialog.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "support/test_env.h"

namespace {

struct ProgramResult {
  int exitCode = -1;
  QString out, err;
};

// Runs the tavirel binary from the program folder with the given arguments and collects its status
// and both output streams. DISPLAY is removed from the inherited environment so the run cannot
// open a window on the tester's screen. A run still going after 30 seconds is killed and keeps
// exitCode -1, and a crash gives -2. Neither value matches any status the tests expect.
ProgramResult Tavirel(const QStringList& args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("DISPLAY");
  p.setProcessEnvironment(env);
  p.start(testenv::ProgramDir() + "/tavirel", args);
  ProgramResult r;
  if (!p.waitForFinished(30000)) {
    p.kill();
    // Waits again after kill so the process is reaped before QProcess goes out of scope.
    p.waitForFinished();
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
  r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
  r.err = QString::fromLocal8Bit(p.readAllStandardError());
  return r;
}

// Expects status 0 and every main option named in the --help output. Each command-line mistake
// must give status 2: an unknown option, a --stop-after that is not a number, and a --home folder
// that does not exist.
TEST(ProgramRun, CommandLineErrorsAndHelp) {
  const ProgramResult help = Tavirel({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* option : {"--home", "--headless", "--start", "--stop-after"}) EXPECT_TRUE(help.out.contains(option));
  EXPECT_EQ(Tavirel({"--bogus"}).exitCode, 2);
  EXPECT_EQ(Tavirel({"--stop-after", "soon"}).exitCode, 2);
  EXPECT_EQ(Tavirel({"--home", "/nonexistent/tavirel-home", "--stop-after", "0"}).exitCode, 2);
}

TEST(ProgramRun, HeadlessRunEndsOnTime) {
  QTemporaryDir home;
  // An empty home and no --start: the headless run must end by itself after 0.3 seconds with
  // status 0. Its error output is printed when it does not.
  const ProgramResult run = Tavirel({"--headless", "--home", home.path(), "--stop-after", "0.3"});
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
}

TEST(ProgramRun, FailedStartGivesNonZeroStatus) {
  // A loopback port nothing listens on: the test never reaches an outside name.
  QTemporaryDir home;
  {
    QFile settings(home.filePath("settings.ini"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(QStringLiteral("[Server]\r\nServer=127.0.0.1\r\nPort=%1\r\n")
                       .arg(testenv::FreeLoopbackPort())
                       .toLatin1());
  }
  // Without the data files the empty mount cannot be made up: the start stops before connecting.
  const ProgramResult noWords = Tavirel({"--headless", "--home", home.path(), "--start", "--stop-after", "0.5"});
  // Status 1 is a failed start. The connection error text must be absent because no connection was
  // tried.
  EXPECT_EQ(noWords.exitCode, 1) << noWords.err.toStdString();
  EXPECT_FALSE(noWords.err.contains("接続エラー"));
  // With them it connects, is refused, and says so.
  for (const char* file : {"Messages.ini", "MountDictionary.ini"})
    ASSERT_TRUE(QFile::copy(testenv::ProgramDir() + "/" + file, home.filePath(file)));
  const ProgramResult refused = Tavirel({"--headless", "--home", home.path(), "--start", "--stop-after", "0.5"});
  EXPECT_EQ(refused.exitCode, 1) << refused.err.toStdString();
  EXPECT_TRUE(refused.err.contains("接続エラー")) << refused.err.toStdString();
}

// Each case writes one value that cannot be sent into settings.ini: an empty server, a port above
// 65535, or a mount with a space. The start must fail with status 1, the error output must name
// the field in the program's words, and no connection error may appear.
TEST(ProgramRun, ValuesThatCannotBeSentEndTheStartAsFailedByName) {
  const struct {
    const char* server;
    const char* port;
    const char* mount;
    const char* names;
  } cases[] = {
      {"", "8000", "/live", "「サーバー」"},
      {"127.0.0.1", "99999", "/live", "「ポート」"},
      {"127.0.0.1", "8000", "/my live", "「マウント」"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names);
    QTemporaryDir home;
    QFile settings(home.filePath("settings.ini"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(QStringLiteral("[Server]\r\nServer=%1\r\nPort=%2\r\n[Program]\r\nMount=%3\r\n")
                       .arg(QString::fromUtf8(c.server), QString::fromUtf8(c.port), QString::fromUtf8(c.mount))
                       .toUtf8());
    settings.close();
    const ProgramResult run = Tavirel({"--headless", "--home", home.path(), "--start", "--stop-after", "0.5"});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.names))) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("接続エラー")) << "nothing was opened";
  }
}

}  // namespace
