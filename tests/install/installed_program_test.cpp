// The program as installed by `cmake --install` into a temporary prefix: the
// layout lands in its places, and the installed program goes on air to a
// private Icecast 2 from a private PulseAudio while everything it writes goes
// to the user's XDG folders (here under a temporary HOME) and nothing at all
// under the prefix.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include "e2e/e2e_support.h"
#include "support/icecast_server.h"
#include "support/pulse_daemon.h"
#include "support/test_env.h"

namespace {

const QString kMount = QStringLiteral("/installed");

// Every file and folder below `root`, with its size and modification time.
QMap<QString, QString> Snapshot(const QString& root) {
  QMap<QString, QString> entries;
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo info(it.next());
    entries.insert(QDir(root).relativeFilePath(info.filePath()),
                   QStringLiteral("%1 %2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch()));
  }
  return entries;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

class InstalledProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(prefix.isValid() && user.isValid() && listened.isValid());
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(CMAKE_COMMAND),
                  {"--install", testenv::ProgramDir(), "--prefix", prefix.path()});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
  }
  QString Installed(const QString& rel) const { return QDir(prefix.path()).filePath(rel); }

  QTemporaryDir prefix, user, listened;
};

TEST_F(InstalledProgram, LayoutIsInItsPlaces) {
  for (const char* rel : {"bin/tavirel", "lib/tavirel/encoder/lame", "lib/tavirel/encoder/oggenc2",
                          "lib/tavirel/encoder/ZadaVarede", "lib/tavirel/encoder/qaac"})
    EXPECT_TRUE(QFileInfo(Installed(rel)).isExecutable()) << rel;
  for (const char* rel : {"lib/tavirel/libpavona.so", "lib/tavirel/liborrin.so", "lib/tavirel/libtavirel_decode.so",
                          "lib/tavirel/libtavirel_http.so", "lib/tavirel/libtavirel_tls.so", "share/tavirel/Messages.ini", "share/tavirel/MountDictionary.ini",
                          "share/tavirel/Servers.ini", "share/tavirel/Genre.ini", "share/tavirel/Empty.ini",
                          "share/tavirel/help/index.html", "share/tavirel/bbs/template/finish.html",
                          "share/applications/org.tavirel.Tavirel.desktop",
                          "share/icons/hicolor/scalable/apps/org.tavirel.Tavirel.svg",
                          "share/metainfo/org.tavirel.Tavirel.metainfo.xml", "share/man/man1/tavirel.1.gz"})
    EXPECT_TRUE(QFileInfo(Installed(rel)).isFile()) << rel;
  EXPECT_FALSE(QDir(Installed("share/tavirel/sound")).entryList(QDir::Files).isEmpty());
  // The program itself and the tests stay out of the way: nothing of the build's own.
  EXPECT_FALSE(QFileInfo::exists(Installed("bin/tests")));
  EXPECT_FALSE(QFileInfo::exists(Installed("share/tavirel/settings.ini")));
}

TEST_F(InstalledProgram, GoesOnAirWritingOnlyUnderTheUsersFolders) {
  PulseDaemon pulse;
  ASSERT_TRUE(pulse.Start()) << pulse.Error().toStdString();
  IcecastServer icecast;
  ASSERT_TRUE(icecast.Start()) << icecast.Error().toStdString();

  // An earlier copy kept its settings beside the program: the first
  // installed run takes them over (copies them) into the XDG folder.
  const QByteArray settings =
      QStringLiteral("[Server]\r\nServer=127.0.0.1\r\nPort=%1\r\nType=0\r\nPassword=%2\r\n"
                     "[Program]\r\nTitle=インストール版\r\nMount=%3\r\nCharset=UTF-8\r\n"
                     "[Stream]\r\nUseMP3=1\r\nMP3UseLame=1\r\nMP3UseGogo=0\r\nMP3UseACM=0\r\n"
                     "[MP3Encode]\r\nChannel=1\r\nBitrate=128\r\nSampleRate=44100\r\n[ETC]\r\nNotVerCheck=1\r\n")
          .arg(icecast.Port())
          .arg(QString::fromLatin1(icecast.SourcePassword.toUtf8().toBase64()), kMount)
          .toUtf8();
  ASSERT_TRUE(WriteFile(Installed("bin/settings.ini"), settings));
  const QMap<QString, QString> before = Snapshot(prefix.path());

  const QString home = user.filePath("home"), config = user.filePath("config"), data = user.filePath("data");
  ASSERT_TRUE(QDir().mkpath(home));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  env.remove("TAVIREL_PROGRAM_DIR");
  env.insert("HOME", home);
  env.insert("XDG_CONFIG_HOME", config);
  env.insert("XDG_DATA_HOME", data);
  QProcess program;
  program.setProcessEnvironment(env);
  program.setWorkingDirectory(home);
  program.start(Installed("bin/tavirel"), {"--headless", "--start", "--stop-after", "12"});
  ASSERT_TRUE(program.waitForStarted(10000));
  pulse.StartFeeding("mic", PulseDaemon::Tone(1000, 0.5));

  const bool mounted = icecast.WaitForSource(kMount, 20000);
  QByteArray heard;
  if (mounted) {
    IcecastListener listener;
    if (listener.Open(icecast.Port(), kMount, 5000)) heard = listener.ReadAtLeast(64000, 20000);
  }
  ASSERT_TRUE(program.waitForFinished(60000));
  const QString err = QString::fromLocal8Bit(program.readAllStandardError());
  ASSERT_TRUE(mounted) << err.toStdString() << icecast.ErrorLog().toStdString();
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
  EXPECT_NEAR(e2e::HeardToneHz(listened, "heard.mp3", heard), 1000, 20) << err.toStdString();

  // The modules came from lib/tavirel: the LAME launcher ran (the tone was
  // heard) and the in-process encoder library was found beside it.
  EXPECT_FALSE(err.contains(QStringLiteral("を読み込めません"))) << err.toStdString();
  // What the program keeps is under the XDG folders ...
  QFile taken(QDir(config).filePath("tavirel/settings.ini"));
  ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
  EXPECT_TRUE(taken.readAll().contains(kMount.toUtf8()));
  EXPECT_TRUE(QFileInfo(QDir(config).filePath("tavirel/Empty.ini")).isFile());
  EXPECT_TRUE(QFileInfo(QDir(data).filePath("tavirel/recordings")).isDir());
  EXPECT_FALSE(QDir(QDir(data).filePath("tavirel/sound")).entryList(QDir::Files).isEmpty());
  // ... and nothing under the prefix changed, the taken-over file included.
  EXPECT_EQ(Snapshot(prefix.path()), before);
  // Nor in the working folder.
  EXPECT_TRUE(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
      << QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(' ').toStdString();
}

}  // namespace
