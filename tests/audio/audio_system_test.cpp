// Real capture through a private PulseAudio daemon: the tone written into a
// FIFO source comes out of the chain as the master signal; devices switch
// while running; without a server the chain keeps running on silence and
// picks the device up when the server appears; the monitor output plays.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "audio/audio_system.h"
#include "audio/engine/file_player.h"
#include "audio/engine/output_stream.h"
#include "audio/engine/record_device.h"
#include "audio/engine/record_devices.h"
#include "encode/pcm_sink.h"
#include "encode/sink_port.h"
#include "support/pulse_daemon.h"
#include "support/recent_samples.h"
#include "support/test_env.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QProcess>
#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {

// Keeps the master blocks the chain posts (capture thread).
class MasterTap : public TSinkPort {
 public:
  void Post(uint32_t message, QByteArray block) override {
    std::lock_guard lock(FLock);
    ++FCount[message];
    if (message == SinkMessage::MeterCopy) FLast = block;
    FChanged.notify_all();
  }
  int Count(uint32_t message) {
    std::lock_guard lock(FLock);
    return FCount[message];
  }
  // Waits for the next master batch (100 ms) that satisfies `pred`.
  bool WaitFor(const std::function<bool(const int16_t*, size_t)>& pred, std::chrono::seconds timeout) {
    std::unique_lock lock(FLock);
    return FChanged.wait_for(lock, timeout, [&] {
      return !FLast.isEmpty() && pred(reinterpret_cast<const int16_t*>(FLast.constData()), FLast.size() / 2);
    });
  }

 private:
  std::mutex FLock;
  std::condition_variable FChanged;
  std::map<uint32_t, int> FCount;
  QByteArray FLast;
};

int PeakOf(const int16_t* s, size_t n) {
  int p = 0;
  for (size_t i = 0; i < n; ++i) p = std::max(p, std::abs(int(s[i])));
  return p;
}

// Rising zero crossings of the left channel per second.
double FrequencyOf(const int16_t* s, size_t n) {
  int crossings = 0;
  for (size_t f = 1; f < n / 2; ++f) crossings += s[(f - 1) * 2] < 0 && s[f * 2] >= 0;
  return crossings * 44100.0 / (n / 2);
}

auto ToneNear(double hz, int peak) {
  return [hz, peak](const int16_t* s, size_t n) {
    return n == TRecordChain::kMeterBatchBytes / 2 && std::abs(FrequencyOf(s, n) - hz) <= 20 &&
           std::abs(PeakOf(s, n) - peak) <= peak / 50;
  };
}

int IndexOf(const QStringList& names, const QString& part) {
  for (int i = 0; i < names.size(); ++i)
    if (names[i].contains(part)) return i;
  return -1;
}

}  // namespace

TEST(AudioSystem, ToneFromTheDeviceBecomesTheMasterSignalAndDevicesSwitch) {
  PulseDaemon pulse({"mic2"});
  ASSERT_TRUE(pulse.Start()) << pulse.Error().toStdString();
  TAudioSystem audio;
  MasterTap tap;
  audio.Chain().SetSink(&tap);
  const QStringList names = audio.ReloadDevices();
  ASSERT_EQ(names.value(0), "Default Device");
  const int mic = IndexOf(names, "mic.fifo"), mic2 = IndexOf(names, "mic2.fifo");
  ASSERT_GT(mic, 0) << names.join(", ").toStdString();
  ASSERT_GT(mic2, 0);
  // The output device's monitor comes after the recording devices, under its own caption.
  EXPECT_GT(IndexOf(names, "モニター: "), std::max(mic, mic2)) << names.join(", ").toStdString();
  EXPECT_EQ(IndexOf(names, "Monitor of"), -1);

  audio.OpenDevice(mic);
  std::this_thread::sleep_for(200ms);  // the recorder must be connected before the FIFO is fed
  pulse.StartFeeding("mic", PulseDaemon::Tone(1000, 0.5));
  pulse.StartFeeding("mic2", PulseDaemon::Tone(3000, 0.25));
  EXPECT_TRUE(tap.WaitFor(ToneNear(1000, 16384), 5s));
  EXPECT_EQ(audio.Recording()->CurrentState(), TRecordDevice::State::Capturing);
  EXPECT_TRUE(audio.RecordStatus().isEmpty());

  // Master gain −6 dB is applied from the next block on.
  audio.Controls().MasterVolumeTrack = 602;
  EXPECT_TRUE(tap.WaitFor(ToneNear(1000, 8192), 3s));
  audio.Controls().MasterVolumeTrack = 0;

  audio.OpenDevice(mic2);
  EXPECT_TRUE(tap.WaitFor(ToneNear(3000, 8192), 5s));

  // Exit confirmed: the device still delivers, but nothing is posted any more.
  audio.Chain().SetStreamEndSign();
  std::this_thread::sleep_for(150ms);
  const int posted = tap.Count(SinkMessage::SyncCountdown);
  const uint64_t blocks = audio.Recording()->BlocksDelivered();
  std::this_thread::sleep_for(500ms);
  EXPECT_GE(audio.Recording()->BlocksDelivered(), blocks + 3);
  EXPECT_EQ(tap.Count(SinkMessage::SyncCountdown), posted);
}

TEST(AudioSystem, WithoutAServerTheChainRunsOnSilenceAndResumesWhenItAppears) {
  PulseDaemon pulse;  // not started yet: its address leads nowhere
  qputenv("PULSE_SERVER", pulse.ServerAddress().toLocal8Bit());
  QStringList statuses;
  std::mutex statusLock;
  {
    TAudioSystem audio;
    QObject::connect(&audio, &TAudioSystem::RecordStatusChanged, [&](const QString& text) {
      std::lock_guard lock(statusLock);
      statuses << text;
    });
    MasterTap tap;
    audio.Chain().SetSink(&tap);
    EXPECT_EQ(audio.ReloadDevices(), QStringList{"Default Device"});
    audio.OpenDevice(0);
    std::this_thread::sleep_for(1050ms);
    const int silentBlocks = tap.Count(SinkMessage::MeterCopy);
    EXPECT_GE(silentBlocks, 8);  // clocked in real time: about ten a second
    EXPECT_LE(silentBlocks, 12);
    EXPECT_TRUE(tap.WaitFor([](const int16_t* s, size_t n) { return PeakOf(s, n) == 0; }, 1s));
    EXPECT_EQ(audio.Recording()->CurrentState(), TRecordDevice::State::Silent);
    EXPECT_TRUE(audio.RecordStatus().startsWith(QStringLiteral("録音デバイスを開けません")));
    EXPECT_TRUE(audio.RecordStatus().contains(QStringLiteral("サウンドサーバーに接続できない")))
        << audio.RecordStatus().toStdString();

    ASSERT_TRUE(pulse.Start()) << pulse.Error().toStdString();
    for (int i = 0; i < 50 && audio.Recording()->CurrentState() != TRecordDevice::State::Capturing; ++i)
      std::this_thread::sleep_for(100ms);
    ASSERT_EQ(audio.Recording()->CurrentState(), TRecordDevice::State::Capturing);
    pulse.StartFeeding("mic", PulseDaemon::Tone(1000, 0.5));  // the server's default source
    EXPECT_TRUE(tap.WaitFor(ToneNear(1000, 16384), 5s));

    // The server goes away while capturing: silence again, blocks keep coming.
    pulse.Stop();
    for (int i = 0; i < 30 && audio.Recording()->CurrentState() != TRecordDevice::State::Silent; ++i)
      std::this_thread::sleep_for(100ms);
    EXPECT_EQ(audio.Recording()->CurrentState(), TRecordDevice::State::Silent);
    const int before = tap.Count(SinkMessage::MeterCopy);
    std::this_thread::sleep_for(600ms);
    EXPECT_GE(tap.Count(SinkMessage::MeterCopy), before + 4);
  }
  std::lock_guard lock(statusLock);
  EXPECT_GE(statuses.size(), 3);  // silent, capturing (cleared), silent again
}

TEST(AudioSystem, OutputStreamPlaysOnTheDefaultDevice) {
  PulseDaemon pulse;
  ASSERT_TRUE(pulse.Start()) << pulse.Error().toStdString();
  // Listen on the null sink's monitor: what the output plays arrives there.
  std::mutex lock;
  std::condition_variable heard;
  bool tone = false;
  TRecentSamples recent;
  TRecordDevice monitor("loop.monitor", [&](const int16_t* s, size_t bytes) {
    if (!recent.Add(s, bytes / 2)) return;
    if (std::abs(FrequencyOf(recent.Data(), TRecentSamples::kSamples) - 2000) < 30 &&
        PeakOf(recent.Data(), TRecentSamples::kSamples) > 9000) {
      std::lock_guard l(lock);
      tone = true;
      heard.notify_all();
    }
  });
  TOutputStream out(44100, 2);
  ASSERT_TRUE(out.Open());
  std::vector<int16_t> block(4410 * 2);
  uint64_t frame = 0;
  std::unique_lock l(lock);
  for (int i = 0; i < 60 && !tone; ++i) {  // up to 6 s: an idle monitor is slow to start
    for (size_t f = 0; f < 4410; ++f, ++frame)
      block[f * 2] = block[f * 2 + 1] = int16_t(10000 * std::sin(2 * M_PI * 2000 * frame / 44100.0));
    out.WritePcm(block.data(), block.size() * 2);
    heard.wait_for(l, 100ms, [&] { return tone; });
  }
  EXPECT_TRUE(tone);
}

// A server that takes the connection and never answers: opening gives up
// with a clear error instead of waiting for ever.
TEST(AudioSystem, SilentServerDoesNotHangTheOpen) {
  QTemporaryDir dir;
  const QByteArray path = dir.filePath("native").toLocal8Bit();
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.constData(), sizeof addr.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(fd, 4), 0);
  const QByteArray old = qgetenv("PULSE_SERVER");
  qputenv("PULSE_SERVER", "unix:" + path);
  // Both wait out the connection timeout at the same time, each on its own
  // connection to the server that never answers.
  bool opened = true;
  std::thread opener([&opened] {
    TOutputStream out(44100, 2);
    opened = out.Open();
  });
  std::string error;
  EXPECT_TRUE(TRecordDevices::List(&error).empty());
  EXPECT_EQ(error, "no answer from the sound server");
  opener.join();
  EXPECT_FALSE(opened);
  qputenv("PULSE_SERVER", old);
  close(fd);
}

TEST(AudioSystem, FilePlayerPlaysAFileOnTheOutputDevice) {
  PulseDaemon pulse;
  ASSERT_TRUE(pulse.Start()) << pulse.Error().toStdString();
  QTemporaryDir dir;
  const QString path = dir.filePath("pad.wav");
  QProcess p;
  p.start(testenv::FindProgram("ffmpeg"),
          {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=2000:sample_rate=48000:duration=4", "-ac", "2", path});
  ASSERT_TRUE(p.waitForFinished(30000));
  ASSERT_EQ(p.exitCode(), 0);

  std::mutex lock;
  std::condition_variable heard;
  int toneBlocks = 0;
  TRecentSamples recent;
  TRecordDevice monitor("loop.monitor", [&](const int16_t* s, size_t bytes) {
    if (!recent.Add(s, bytes / 2)) return;
    if (std::abs(FrequencyOf(recent.Data(), TRecentSamples::kSamples) - 2000) < 30 &&
        PeakOf(recent.Data(), TRecentSamples::kSamples) > 2000) {
      std::lock_guard l(lock);
      ++toneBlocks;
      heard.notify_all();
    }
  });
  std::string error;
  auto player = TFilePlayer::Open(path.toStdString(), &error);
  ASSERT_TRUE(player) << error;
  EXPECT_FALSE(TFilePlayer::Open(dir.filePath("none.mp3").toStdString(), &error));
  player->Play();
  EXPECT_TRUE(player->Playing());
  std::unique_lock l(lock);
  EXPECT_TRUE(heard.wait_for(l, std::chrono::seconds(6), [&] { return toneBlocks >= 5; }));
  l.unlock();
  player->Stop();
  EXPECT_FALSE(player->Playing());
}

// Why the capture is silent, in Japanese with what to do; the sound server's
// own (English) words stay out of the status line.
TEST(AudioSystemSilentText, EachReasonInPlainWords) {
  const struct {
    const char* detail;
    const char* says;
  } cases[] = {
      {"sound server: Connection refused", "サウンドサーバーに接続できない"},
      {"device lost: alsa_input.usb-mic", "デバイス「alsa_input.usb-mic」が使えなくなった"},
      {"device mic: No such entity", "デバイス「mic」を開けない"},
      {"pa_context_new failed", "無音で動作中です。ほかのデバイスを選ぶか"},
  };
  for (const auto& c : cases) {
    const QString text = TAudioSystem::SilentText(QString::fromUtf8(c.detail));
    EXPECT_TRUE(text.startsWith(QStringLiteral("録音デバイスを開けません。"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << text.toStdString();
    for (const char* english : {"Connection", "refused", "entity", "failed"})
      EXPECT_FALSE(text.contains(QLatin1String(english))) << text.toStdString();
  }
}
