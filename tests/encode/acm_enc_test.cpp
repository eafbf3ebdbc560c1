// The ACM encoder client: loading the library, profiles, the choice of a
// profile by bit rate, and encoding through the real libpavona.so.

#include "encode/acm_enc.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

#include "support/test_env.h"

namespace {

// Builds a profile from raw bytes: a 2-byte tag at offset 0, the channel count at 2, the sample
// rate at 4 and the average bytes per second at 8; kbps times 125 turns kilobits into bytes, so 48
// kbit/s gives 6000.
TAcmProfile Profile(uint32_t rate, int kbps, uint16_t channels = 2) {
  TAcmProfile p;
  const uint16_t tag = 85;
  const uint32_t avg = static_cast<uint32_t>(kbps) * 125;
  std::memcpy(p.Bytes.data(), &tag, 2);
  std::memcpy(p.Bytes.data() + 2, &channels, 2);
  std::memcpy(p.Bytes.data() + 4, &rate, 4);
  std::memcpy(p.Bytes.data() + 8, &avg, 4);
  return p;
}

TEST(ACMEncIndexOfBitrate, PicksTheMiddleSampleRateOfThatBitRate) {
  const struct {
    const char* what;
    std::vector<TAcmProfile> profiles;
    int kbps;
    int expected;
  } cases[] = {
      {"three: the middle one", {Profile(48000, 48), Profile(44100, 48), Profile(32000, 48)}, 48, 1},
      {"three in another order", {Profile(32000, 48), Profile(48000, 48), Profile(44100, 48)}, 48, 2},
      {"two: the lower one", {Profile(44100, 48), Profile(32000, 48)}, 48, 1},
      {"others ignored",
       {Profile(48000, 64), Profile(22050, 48), Profile(44100, 56), Profile(16000, 48), Profile(24000, 48)},
       48,
       1},
      {"none of that bit rate", {Profile(44100, 56), Profile(32000, 64)}, 48, -1},
      {"empty list", {}, 48, -1},
  };
  // Among profiles with the asked bit rate, ordered by sample rate, the middle one is picked
  // wherever it sits in the list; with two the lower rate wins, other bit rates are skipped, and
  // no match or an empty list gives -1.
  for (const auto& c : cases) EXPECT_EQ(TACMEnc::IndexOfBitrate(c.profiles, c.kbps), c.expected) << c.what;
}

TEST(ACMEncLoading, AMissingOrPartialLibraryLeavesTheEncoderUnloaded) {
  QTemporaryDir empty;
  {
    // With no library in the folder, the encoder reports zero profiles and -1 from both lookups,
    // and stays not encoding after Execute, WritePcm and AbortEncode.
    TACMEnc acm(empty.path());
    EXPECT_FALSE(acm.Loaded());
    EXPECT_FALSE(acm.LoadError().isEmpty());
    EXPECT_EQ(acm.ProfileCount(), 0);
    EXPECT_EQ(acm.IndexOfBitrate(48), -1);
    EXPECT_EQ(acm.QuerySettings(), -1);
    acm.Execute();
    acm.WritePcm("abcd", 4);
    acm.AbortEncode();
    EXPECT_FALSE(acm.IsEncoding());
  }

  QTemporaryDir dir;
  const QString log = dir.filePath("calls.log");
  // Any call into the partial library's entry points would write this log, so its absence at the
  // end shows loading stopped before calling one; the error names the missing Initialize.
  qputenv("PARTIAL_PAVONA_LOG", log.toLocal8Bit());
  {
    TACMEnc acm(QStringLiteral(PARTIAL_PAVONA_DIR));
    EXPECT_FALSE(acm.Loaded());
    EXPECT_TRUE(acm.LoadError().contains("Initialize")) << acm.LoadError().toStdString();
    EXPECT_EQ(acm.ProfileCount(), 0);
  }
  qunsetenv("PARTIAL_PAVONA_LOG");
  EXPECT_FALSE(QFile::exists(log)) << "an entry point of the partial library was called";
}

// 16-bit stereo 44.1 kHz sine.
QByteArray Tone(double seconds) {
  const int frames = static_cast<int>(seconds * 44100);
  QByteArray pcm(frames * 4, Qt::Uninitialized);
  auto* s = reinterpret_cast<int16_t*>(pcm.data());
  for (int i = 0; i < frames; ++i) s[2 * i] = s[2 * i + 1] = static_cast<int16_t>(8000 * std::sin(i * 0.0627));
  return pcm;
}

class ACMEncWithLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test in this fixture is skipped when the encoder library could not be loaded from the
    // program folder.
    if (!acm.Loaded()) GTEST_SKIP() << "libpavona.so not built: " << acm.LoadError().toStdString();
    acm.OnEncoding = [this](void* sender, const void* buffer, int32_t bytes) {
      // The callback may run on another thread, so the counters are guarded by lock_; it must
      // report the encoder itself as sender and a positive byte count.
      std::lock_guard<std::mutex> lock(lock_);
      EXPECT_EQ(sender, &acm);
      EXPECT_GT(bytes, 0);
      ++events;
      output.append(static_cast<const char*>(buffer), bytes);
    };
  }
  // The index of the profile with that name, or -1.
  int Named(const QString& name) {
    for (int i = 0; i < acm.ProfileCount(); ++i)
      if (acm.GetProfileName(i) == name) return i;
    return -1;
  }
  int EventCount() {
    std::lock_guard<std::mutex> lock(lock_);
    return events;
  }

  TACMEnc acm{testenv::ProgramDir()};
  std::mutex lock_;
  int events = 0;
  QByteArray output;
};

TEST_F(ACMEncWithLibrary, ListsTheLibraryProfilesAndStartsAtProfileZero) {
  ASSERT_GT(acm.ProfileCount(), 0);
  EXPECT_EQ(acm.GetProfileName(0), "320 kBit/s, 48,000 Hz, Stereo");
  // A freshly loaded encoder has profile 0 as its destination, and a row past the end yields an
  // empty name.
  EXPECT_EQ(acm.DestinationProfile.Bytes, acm.GetProfile(0).Bytes);
  const int index = acm.IndexOfBitrate(48);
  ASSERT_GE(index, 0);
  EXPECT_EQ(acm.GetProfile(index).Kbps(), 48);
  EXPECT_TRUE(acm.GetProfileName(index).startsWith("48 kBit/s")) << acm.GetProfileName(index).toStdString();
  EXPECT_TRUE(acm.GetProfileName(acm.ProfileCount()).isEmpty());
}

TEST_F(ACMEncWithLibrary, EncodesWhatTheCaptureThreadFeedsAndFlushesAtTheEnd) {
  const int index = Named("128 kBit/s, 44,100 Hz, Stereo");
  ASSERT_GE(index, 0);
  acm.DestinationProfile = acm.GetProfile(index);
  ASSERT_EQ(acm.QuerySettings(), 1);

  // Less than one conversion block gives nothing yet.
  acm.WriteBuffer(Tone(0.02).constData(), 3528);
  EXPECT_EQ(EventCount(), 0);

  acm.Execute();
  EXPECT_TRUE(acm.IsEncoding());
  const QByteArray pcm = Tone(3.0);
  std::thread capture([&] {
    // The capture thread writes 30 blocks of 17640 bytes, 0.1 s each; joining before AbortEncode
    // means all of them are fed before the flush.
    for (int off = 0; off < pcm.size(); off += 17640) acm.WritePcm(pcm.constData() + off, 17640);
  });
  capture.join();
  acm.AbortEncode();
  EXPECT_FALSE(acm.IsEncoding());
  acm.WritePcm(pcm.constData(), 17640);  // after the end: ignored

  // 3.02 s at 128 kbit/s, CBR: frames of 417 or 418 bytes.
  EXPECT_GT(events, 1);
  // At 128 kbit/s the output is 16,000 bytes per second; 0xFF is the first byte of an MPEG audio
  // frame's sync word.
  const double seconds = output.size() / 16000.0;
  EXPECT_NEAR(seconds, 3.02, 0.1);
  EXPECT_EQ(static_cast<uint8_t>(output[0]), 0xFF);
}

TEST_F(ACMEncWithLibrary, RefusedFormatAndFileDestination) {
  TAcmProfile broken = acm.GetProfile(0);
  // Per the layout in Profile, byte 8 is the low byte of the average bytes per second, so this
  // alters the profile's bit rate.
  broken.Bytes[8] = 1;  // a bit rate the codec does not have
  acm.DestinationProfile = broken;
  EXPECT_EQ(acm.QuerySettings(), -1);

  QTemporaryDir dir;
  acm.DestinationProfile = acm.GetProfile(acm.IndexOfBitrate(64));
  acm.Destination = TEncodeDestination::edFile;
  acm.DestinationFile = dir.filePath("out.mp3");
  ASSERT_EQ(acm.QuerySettings(), 1);
  acm.Execute();
  const QByteArray pcm = Tone(1.0);
  acm.WriteBuffer(pcm.constData(), pcm.size());
  acm.AbortEncode();
  QFile f(acm.DestinationFile);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray mp3 = f.readAll();
  // One second at 64 kbit/s is 8000 bytes, so 4000 is a loose lower bound.
  EXPECT_GT(mp3.size(), 4000);
  EXPECT_EQ(static_cast<uint8_t>(mp3[0]), 0xFF);
  // The last bytes are written to the file and still reach a bound receiver.
  EXPECT_GT(events, 0);
  // The bytes handed to OnEncoding form the file's tail, so a file destination still feeds a bound
  // receiver.
  EXPECT_TRUE(mp3.endsWith(output));
}

}  // namespace
