// The Debian package made by CPack from the built tree: its control data
// (dependencies worked out from the linked libraries, not written by hand)
// and its contents in their places, read back with dpkg-deb.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "support/test_env.h"

namespace {

QString RunTool(const QString& program, const QStringList& args, int* exitCode) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  if (!p.waitForFinished(300000)) {
    p.kill();
    p.waitForFinished();
  }
  *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return QString::fromLocal8Bit(p.readAll());
}

TEST(DebianPackage, ControlAndContents) {
  QTemporaryDir out;
  ASSERT_TRUE(out.isValid());
  int code = 0;
  const QString log = RunTool(QStringLiteral(CPACK_COMMAND),
                          {"-G", "DEB", "--config", QDir(testenv::ProgramDir()).filePath("CPackConfig.cmake"), "-B",
                           out.path()},
                          &code);
  ASSERT_EQ(code, 0) << log.toStdString();
  const QStringList debs = QDir(out.path()).entryList({"tavirel_*.deb"}, QDir::Files);
  ASSERT_EQ(debs.size(), 1) << log.toStdString();
  const QString deb = QDir(out.path()).filePath(debs.first());

  const QString info = RunTool(testenv::FindProgram("dpkg-deb"), {"--info", deb}, &code);
  ASSERT_EQ(code, 0) << info.toStdString();
  EXPECT_TRUE(info.contains(" Package: tavirel\n"));
  EXPECT_TRUE(info.contains(" Architecture: amd64\n") || info.contains(" Architecture: arm64\n"));
  EXPECT_TRUE(info.contains(" Section: sound\n"));
  // Generated: each library the program or a module links, with a version
  // bound from the shlibs data (a hand-written list would name none of these
  // this way). libavformat comes only from the decoder module, libpulse and
  // libmp3lame from the program and its encoders.
  QString depends;
  for (const QString& line : info.split('\n'))
    if (line.startsWith(" Depends: ")) depends = line;
  for (const char* library : {"libc6 (>=", "libqt6widgets6 (>=", "libpulse0 (>=", "libmp3lame0 (>=",
                              "libavformat59 (>=", "libstdc++6 (>="})
    EXPECT_TRUE(depends.contains(QLatin1String(library))) << library << "\n" << depends.toStdString();
  EXPECT_TRUE(info.contains(" Recommends: lame, vorbis-tools")) << info.toStdString();

  const QString contents = RunTool(testenv::FindProgram("dpkg-deb"), {"--contents", deb}, &code);
  ASSERT_EQ(code, 0) << contents.toStdString();
  // "mode owner/group ... ./path": everything belongs to root, programs are executable.
  const struct {
    const char* path;
    const char* mode;
  } expected[] = {
      {"./usr/bin/tavirel", "-rwxr-xr-x"},
      {"./usr/lib/tavirel/libpavona.so", "-rw-r--r--"},
      {"./usr/lib/tavirel/liborrin.so", "-rw-r--r--"},
      {"./usr/lib/tavirel/libtavirel_decode.so", "-rw-r--r--"},
      {"./usr/lib/tavirel/libtavirel_http.so", "-rw-r--r--"},
      {"./usr/lib/tavirel/libtavirel_tls.so", "-rw-r--r--"},
      {"./usr/lib/tavirel/encoder/lame", "-rwxr-xr-x"},
      {"./usr/lib/tavirel/encoder/qaac", "-rwxr-xr-x"},
      {"./usr/share/tavirel/Messages.ini", "-rw-r--r--"},
      {"./usr/share/tavirel/help/index.html", "-rw-r--r--"},
      {"./usr/share/applications/org.tavirel.Tavirel.desktop", "-rw-r--r--"},
      {"./usr/share/icons/hicolor/scalable/apps/org.tavirel.Tavirel.svg", "-rw-r--r--"},
      {"./usr/share/metainfo/org.tavirel.Tavirel.metainfo.xml", "-rw-r--r--"},
      {"./usr/share/man/man1/tavirel.1.gz", "-rw-r--r--"},
      {"./usr/share/doc/tavirel/copyright", "-rw-r--r--"},
  };
  for (const auto& e : expected) {
    QString line;
    for (const QString& l : contents.split('\n'))
      if (l.endsWith(QLatin1String(" ") + QLatin1String(e.path))) line = l;
    ASSERT_FALSE(line.isEmpty()) << e.path << "\n" << contents.toStdString();
    EXPECT_TRUE(line.startsWith(QLatin1String(e.mode))) << line.toStdString();
    EXPECT_TRUE(line.contains(" root/root ")) << line.toStdString();
  }
  // Nothing of the build or the tests.
  EXPECT_FALSE(contents.contains("/tests/")) << contents.toStdString();
  EXPECT_FALSE(contents.contains("settings.ini"));
}

}  // namespace
