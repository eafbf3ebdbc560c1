#include "net/mpris_watcher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include "net/meta_info_composer.h"
#include "support/event_pump.h"
#include "support/test_env.h"

namespace {

int argc = 1;
char arg0[] = "test";
char* argv[] = {arg0, nullptr};
QCoreApplication app(argc, argv);

// A private session bus for one test, stopped by its process id.
class PrivateBus {
 public:
  PrivateBus() {
    FAddress = QStringLiteral("unix:path=") + FDir.filePath(QStringLiteral("bus"));
    FDaemon.setProgram(testenv::FindProgram(QStringLiteral("dbus-daemon")));
    FDaemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                          QStringLiteral("--address=") + FAddress, QStringLiteral("--print-address=1")});
    FDaemon.start();
    FDaemon.waitForReadyRead(5000);  // prints its address once it listens
  }
  ~PrivateBus() {
    FDaemon.terminate();
    if (!FDaemon.waitForFinished(3000)) FDaemon.kill();
    FDaemon.waitForFinished(3000);
  }
  QString Address() const { return FAddress; }

 private:
  QTemporaryDir FDir;
  QString FAddress;
  QProcess FDaemon;
};

// The smallest MPRIS player: the Player interface's status and metadata
// properties, and the change signal real players send.
class TestPlayer : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
  Q_PROPERTY(QVariantMap Metadata READ Metadata)

 public:
  TestPlayer(const QString& address, const QString& name)
      : FBus(QDBusConnection::connectToBus(address, name)), FName(QStringLiteral("org.mpris.MediaPlayer2.") + name) {
    FBus.registerObject(QStringLiteral("/org/mpris/MediaPlayer2"), this, QDBusConnection::ExportAllProperties);
  }
  ~TestPlayer() override { QDBusConnection::disconnectFromBus(FBus.name()); }
  bool Appear() { return FBus.registerService(FName); }
  void Quit() { FBus.unregisterService(FName); }

  QString PlaybackStatus() const { return FStatus; }
  QVariantMap Metadata() const {
    return {{QStringLiteral("xesam:title"), FTitle}, {QStringLiteral("xesam:artist"), FArtists}};
  }

  void Play(const QStringList& artists, const QString& title) {
    FArtists = artists;
    FTitle = title;
    FStatus = QStringLiteral("Playing");
    Announce({{QStringLiteral("Metadata"), Metadata()}, {QStringLiteral("PlaybackStatus"), FStatus}});
  }
  void Pause() {
    FStatus = QStringLiteral("Paused");
    Announce({{QStringLiteral("PlaybackStatus"), FStatus}});
  }

 private:
  void Announce(const QVariantMap& changed) {
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/mpris/MediaPlayer2"),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << changed << QStringList();
    FBus.send(signal);
  }
  QDBusConnection FBus;
  QString FName;
  QString FStatus = QStringLiteral("Stopped");
  QStringList FArtists;
  QString FTitle;
};

}  // namespace

TEST(MprisWatcher, ShowsThePlayingPlayerAndFollowsTrackChanges) {
  PrivateBus bus;
  TestPlayer early(bus.Address(), QStringLiteral("early"));
  early.Play({QStringLiteral("歌手")}, QStringLiteral("一曲目"));
  ASSERT_TRUE(early.Appear());

  QDBusConnection conn = QDBusConnection::connectToBus(bus.Address(), QStringLiteral("watcher"));
  ASSERT_TRUE(conn.isConnected());
  {
    TMprisWatcher watcher(conn);
    TMetaInfoComposer composer;
    composer.WMPName = [&] { return watcher.WMPName(); };
    composer.WMPArtist = [&] { return watcher.WMPArtist(); };
    auto title = [&] { return composer.GetMetaInfo(TMetaSource::WMP, QDateTime::currentDateTime(), QString()); };

    // A player already playing when the watcher starts.
    ASSERT_TRUE(testenv::PumpUntil([&] { return title() == QStringLiteral("歌手 - 一曲目"); })) << title().toStdString();
    // The next track.
    early.Play({QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("二曲目"));
    ASSERT_TRUE(testenv::PumpUntil([&] { return title() == QStringLiteral("A, B - 二曲目"); })) << title().toStdString();

    // A second player that starts later takes over; when it leaves the bus,
    // the first one (still playing) is shown again.
    TestPlayer late(bus.Address(), QStringLiteral("late"));
    ASSERT_TRUE(late.Appear());
    late.Play({QStringLiteral("Late")}, QStringLiteral("Song"));
    ASSERT_TRUE(testenv::PumpUntil([&] { return title() == QStringLiteral("Late - Song"); })) << title().toStdString();
    late.Quit();
    ASSERT_TRUE(testenv::PumpUntil([&] { return title() == QStringLiteral("A, B - 二曲目"); })) << title().toStdString();

    // Nothing playing: no title.
    early.Pause();
    ASSERT_TRUE(testenv::PumpUntil([&] { return title().isEmpty(); })) << title().toStdString();
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("watcher"));
}

TEST(MprisWatcher, NoBusMeansNoTitle) {
  TMprisWatcher watcher(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                      QStringLiteral("none")));
  QCoreApplication::processEvents();
  EXPECT_TRUE(watcher.WMPName().isEmpty());
  EXPECT_TRUE(watcher.WMPArtist().isEmpty());
  QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}

#include "mpris_watcher_test.moc"
