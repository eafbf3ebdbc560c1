// The internal player against real files made by ffmpeg, read through the
// internal mixer exactly as the processing chain reads it: pitch and length
// of every format, tags, the playlist, seeking and the end-of-file rules.
#include "audio/internal_player.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "audio/audio_system.h"
#include "audio/chain_controls.h"
#include "audio/engine/mixer.h"
#include "audio/engine/record_device.h"
#include "audio/music_files.h"
#include "encode/sink_port.h"
#include "support/audio_probe.h"
#include "support/pulse_daemon.h"
#include "tone_files.h"

namespace {

class InternalPlayerTest : public ::testing::Test {
 protected:
  QString File(const QString& name, double hz, double seconds, int rate = 44100, int channels = 2,
               const QStringList& tags = {}) {
    const QString path = dir.filePath(name);
    EXPECT_TRUE(tonefiles::Make(path, hz, seconds, rate, channels, tags)) << name.toStdString();
    return path;
  }
  // Reads the mixer in 100 ms blocks until the open file has ended (or
  // `maxSeconds` passed); returns the left channel.
  std::vector<int16_t> Drain(double maxSeconds = 10) {
    std::vector<int16_t> left, block(4410 * 2);
    for (int i = 0; i < maxSeconds * 10 && !player.StreamEnded(); ++i) {
      mixer.GetData(block.data(), block.size() * 2);
      for (size_t f = 0; f < 4410; ++f) left.push_back(block[f * 2]);
    }
    return left;
  }
  QTemporaryDir dir;
  TMixer mixer;
  TChainControls controls;
  TInternalPlayer player{mixer, controls};
};

}  // namespace

TEST_F(InternalPlayerTest, EveryFormatPlaysAtItsPitchAndLengthIntoTheMixer) {
  struct Case {
    const char* name;
    double hz;
    int rate, channels;
  } cases[] = {
      {"tone.wav", 1000, 48000, 2}, {"tone.mp3", 440, 44100, 2}, {"tone.ogg", 2000, 22050, 1},
      {"tone.m4a", 1500, 48000, 2}, {"tone.aac", 800, 44100, 2},
  };
  for (const Case& c : cases) {
    const QString path = File(c.name, c.hz, 2.0, c.rate, c.channels);
    ASSERT_TRUE(player.RegisterFile(path)) << c.name;
    player.OpenFile(path);
    ASSERT_TRUE(player.HasStream()) << c.name;
    EXPECT_EQ(mixer.ChannelCount(), 0u) << c.name << ": an opened file waits for Play";
    player.Play();
    EXPECT_TRUE(controls.InternalPlaying.load());
    EXPECT_TRUE(player.IsPlaying());
    const std::vector<int16_t> left = Drain();
    EXPECT_NEAR(audioprobe::ToneFrequency(left), c.hz, c.hz * 0.01) << c.name;
    EXPECT_GT(audioprobe::MiddleRms(left), 1500) << c.name;  // ffmpeg's sine peaks at 1/8 of full scale
    // Encoders add a little priming and padding; whole seconds must not go astray.
    EXPECT_NEAR(player.Bytes2Second(player.GetMax()), 2.0, 0.06) << c.name;
    EXPECT_FALSE(player.IsPlaying()) << c.name << ": the decoder has ended";
    EXPECT_NEAR(player.SongList().back().Tag.TotalTime, 2, 1) << c.name << ": an estimate for raw AAC";
    player.Stop();
    EXPECT_EQ(mixer.ChannelCount(), 0u);
    EXPECT_FALSE(controls.InternalPlaying.load());
  }
}

TEST_F(InternalPlayerTest, TagsPlaylistAndDroppedFolders) {
  const QString tagged = File("tagged.mp3", 440, 1.5, 44100, 2, {"title=夜の歌", "artist=歌手", "album=盤"});
  const QString untagged = File("no title.ogg", 440, 1.0);
  const TTagRecord t = TTagRecord::Read(tagged);
  EXPECT_EQ(t.Name, QStringLiteral("夜の歌"));
  EXPECT_EQ(t.Artist, QStringLiteral("歌手"));
  EXPECT_EQ(t.Album, QStringLiteral("盤"));
  EXPECT_EQ(t.TotalTime, 1);  // truncated
  EXPECT_EQ(TTagRecord::Read(untagged).Name, "no title");
  QFile broken(dir.filePath("broken.mp3"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not audio at all");
  broken.close();
  const TTagRecord b = TTagRecord::Read(broken.fileName());
  EXPECT_EQ(b.Name, "broken");
  EXPECT_EQ(b.TotalTime, 0);
  EXPECT_TRUE(b.Artist.isEmpty());

  // A folder drop takes its top-level files with the seven extensions, by name.
  QDir(dir.path()).mkpath("drop/sub");
  for (const char* name : {"b.MP3", "a.wav", "c.txt", "d.m4a", "e.wma", "sub/f.mp3"}) {
    QFile f(dir.filePath(QStringLiteral("drop/") + name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const QStringList files =
      TMusicFiles::ExpandDropped({tagged, dir.filePath("drop"), dir.filePath("drop/c.txt")});
  const QString d = dir.filePath("drop/");
  EXPECT_EQ(files, QStringList({tagged, d + "a.wav", d + "b.MP3", d + "d.m4a", d + "e.wma", d + "c.txt"}));
  for (const QString& f : files) player.RegisterFile(f);
  ASSERT_EQ(player.SongList().size(), 5u);  // the .txt is ignored without a word
  EXPECT_EQ(player.SongList()[0].Tag.Name, QStringLiteral("夜の歌"));

  // Moving keeps the order otherwise; nothing moves past either end.
  EXPECT_FALSE(player.MoveUp(0));
  EXPECT_FALSE(player.MoveDown(4));
  EXPECT_TRUE(player.MoveDown(0));
  EXPECT_EQ(player.SongList()[1].Path, tagged);
  EXPECT_TRUE(player.MoveUp(1));
  EXPECT_EQ(player.SongList()[0].Path, tagged);
  EXPECT_TRUE(player.Delete(0));
  EXPECT_FALSE(player.Delete(7));
  EXPECT_EQ(player.SongList().size(), 4u);

  // A file that cannot be opened leaves no stream: play and seek do nothing.
  player.OpenFile(broken.fileName());
  EXPECT_FALSE(player.HasStream());
  player.Play();
  player.SetPosition(1000);
  EXPECT_EQ(mixer.ChannelCount(), 0u);
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_EQ(player.GetPosition(), 0);
  EXPECT_FALSE(player.ArtistTitle().has_value());

  // The title source gives the open file's artist and title.
  player.OpenFile(tagged);
  ASSERT_TRUE(player.ArtistTitle().has_value());
  EXPECT_EQ(player.ArtistTitle()->first, QStringLiteral("歌手"));
  EXPECT_EQ(player.ArtistTitle()->second, QStringLiteral("夜の歌"));
}

TEST_F(InternalPlayerTest, SeekRewindAndVolume) {
  const QString path = File("long.wav", 600, 3.0);
  player.OpenFile(path);
  EXPECT_EQ(player.GetMax(), 3 * 44100 * 4);
  player.SetPosition(2 * 44100 * 4 + 2);  // a byte inside a frame goes to the frame's start
  EXPECT_EQ(player.GetPosition(), 2 * 44100 * 4);
  player.Play();
  const std::vector<int16_t> rest = Drain();
  EXPECT_NEAR(rest.size() / 44100.0, 1.0, 0.11);  // one second left, read in 100 ms blocks
  EXPECT_NEAR(audioprobe::ToneFrequency(rest), 600, 6);
  player.Rewind();
  EXPECT_EQ(player.PlayStatus(), TPlayStatus::psStop);
  EXPECT_EQ(player.GetPosition(), 0);
  EXPECT_EQ(mixer.ChannelCount(), 0u);

  int shown = 99;
  QObject::connect(&player, &TInternalPlayer::VolumeChanged, [&](int v) { shown = v; });
  player.SetVolume(-12);
  EXPECT_EQ(controls.IntlPreScrollBar.load(), 12);
  EXPECT_EQ(player.GetVolume(), -12);
  EXPECT_EQ(shown, -12);
  player.SetVolume(200);
  EXPECT_EQ(player.GetVolume(), 30);
}

TEST_F(InternalPlayerTest, EndOfFileFollowsContinuousAndRepeatAndIsAnnouncedOnce) {
  const QStringList paths{File("one.wav", 500, 0.3), File("two.wav", 700, 0.3)};
  for (const QString& p : paths) player.RegisterFile(p);
  int announced = 0;
  QObject::connect(&player, &TInternalPlayer::SongEnded, [&] { ++announced; });
  int listEnds = 0;
  QObject::connect(&player, &TInternalPlayer::ListEnded, [&] { ++listEnds; });

  struct Case {
    const char* what;
    bool cont, repeat;
    int start;
    int index;     // PlayIndex after the end
    bool playing;  // a new file was started
    QString path;  // the open file afterwards
  } cases[] = {
      {"continuous goes to the next entry", true, false, 0, 1, true, paths[1]},
      {"continuous at the last entry stops", true, false, 1, 1, false, paths[1]},
      {"continuous and repeat wrap to entry 0", true, true, 1, 0, true, paths[0]},
      {"repeat alone plays the same entry", false, true, 1, 1, true, paths[1]},
      {"neither: playback ends", false, false, 0, 0, false, paths[0]},
  };
  for (const Case& c : cases) {
    player.Continuous = c.cont;
    player.Repeat = c.repeat;
    ASSERT_TRUE(player.PlayEntry(c.start));
    announced = listEnds = 0;
    EXPECT_FALSE(player.Tick().Final) << c.what;
    Drain();
    const auto tick = player.Tick();
    EXPECT_TRUE(tick.Final) << c.what;
    EXPECT_EQ(announced, 1) << c.what;
    EXPECT_EQ(player.PlayIndex(), c.index) << c.what;
    EXPECT_EQ(player.StreamPath(), c.path) << c.what;
    EXPECT_EQ(player.IsPlaying(), c.playing) << c.what;
    EXPECT_EQ(listEnds, c.playing ? 0 : 1) << c.what;
    if (!c.playing) {
      // The tick keeps seeing the end every second, but announces it only once.
      player.Tick();
      player.Tick();
      EXPECT_EQ(announced, 1) << c.what;
      EXPECT_EQ(listEnds, 1) << c.what;
      EXPECT_TRUE(player.Posted());
    }
  }
}

namespace {
// Counts blocks that carry a tone near `hz` (any thread).
class ToneCounter {
 public:
  explicit ToneCounter(double hz) : FHz(hz) {}
  void Feed(const int16_t* s, size_t samples) {
    // Rising zero crossings of the left channel: blocks are too short for audioprobe.
    const size_t frames = samples / 2;
    int crossings = 0, peak = 0;
    for (size_t f = 1; f < frames; ++f) {
      crossings += s[(f - 1) * 2] < 0 && s[f * 2] >= 0;
      peak = std::max(peak, std::abs(int(s[f * 2])));
    }
    const double hz = frames ? crossings * 44100.0 / frames : 0;
    if (std::abs(hz - FHz) > FHz * 0.03 || peak < 500) return;
    std::lock_guard lock(FLock);
    ++FBlocks;
    FChanged.notify_all();
  }
  bool WaitFor(int blocks, std::chrono::seconds timeout) {
    std::unique_lock lock(FLock);
    return FChanged.wait_for(lock, timeout, [&] { return FBlocks >= blocks; });
  }

 private:
  const double FHz;
  std::mutex FLock;
  std::condition_variable FChanged;
  int FBlocks = 0;
};

class MasterTap : public TSinkPort {
 public:
  explicit MasterTap(ToneCounter& counter) : FCounter(counter) {}
  void Post(uint32_t message, QByteArray block) override {
    if (message == SinkMessage::MeterCopy)
      FCounter.Feed(reinterpret_cast<const int16_t*>(block.constData()), size_t(block.size() / 2));
  }

 private:
  ToneCounter& FCounter;
};
}  // namespace

// The whole way: a file played by the player is in the master signal the
// chain gives the encoder, and in the disc jockey's monitor on the output
// device, while a real recording device drives the chain.
TEST(InternalPlayerChain, PlaysIntoTheMasterSignalAndTheMonitor) {
  PulseDaemon pulse;
  ASSERT_TRUE(pulse.Start()) << pulse.Error().toStdString();
  QTemporaryDir dir;
  const QString path = dir.filePath("song.m4a");
  ASSERT_TRUE(tonefiles::Make(path, 1000, 6.0, 48000, 2));
  TAudioSystem audio;
  ToneCounter master(1000), monitor(1000);
  MasterTap tap(master);
  audio.Chain().SetSink(&tap);
  TRecordDevice listen("loop.monitor", [&](const int16_t* s, size_t bytes) { monitor.Feed(s, bytes / 2); });
  const QStringList names = audio.ReloadDevices();
  int mic = -1;
  for (int i = 0; i < names.size(); ++i)
    if (names[i].contains("mic.fifo")) mic = i;
  ASSERT_GT(mic, 0);
  audio.OpenDevice(mic);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the recorder first, then the feed
  pulse.StartFeeding("mic", [](int16_t* s, size_t frames, uint64_t) { std::fill_n(s, frames * 2, 0); });

  TInternalPlayer player(audio.MixerOfInternal(), audio.Controls());
  player.OpenFile(path);
  player.Play();
  EXPECT_TRUE(master.WaitFor(5, std::chrono::seconds(5)));
  EXPECT_TRUE(monitor.WaitFor(5, std::chrono::seconds(6)));
  player.Stop();
  EXPECT_FALSE(audio.Controls().InternalPlaying.load());
  audio.CloseDevice();
}
