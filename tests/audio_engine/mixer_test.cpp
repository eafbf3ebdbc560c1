// Mixers pulling from push streams and decoded files: format conversion to
// 44,100 Hz stereo, silence where a source has nothing, concurrent writers.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "audio/engine/file_stream.h"
#include "audio/engine/mixer.h"
#include "audio/engine/push_stream.h"
#include "support/test_env.h"

namespace {

// Interleaved samples at the given rate, with the same sine on every channel. One second at 16,000
// Hz mono is 16,000 samples; at 48,000 Hz stereo it is 96,000.
std::vector<int16_t> Tone(int rate, int channels, double hz, double amplitude, size_t frames) {
  std::vector<int16_t> v(frames * channels);
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      v[i * channels + c] = static_cast<int16_t>(std::lrint(amplitude * std::sin(2 * M_PI * hz * i / rate)));
  return v;
}

// Frequency of one channel of interleaved stereo by counting rising zero crossings.
double Frequency(const std::vector<int16_t>& stereo, int channel, size_t from, size_t to) {
  int crossings = 0;
  size_t first = 0, last = 0;
  // Begins one frame after from, because each step compares a frame with the one before it.
  for (size_t i = from + 1; i < to; ++i) {
    if (stereo[(i - 1) * 2 + channel] < 0 && stereo[i * 2 + channel] >= 0) {
      if (crossings == 0) first = i;
      last = i;
      ++crossings;
    }
  }
  // The whole cycles between the first and last rising crossing, divided by the time they span at
  // 44,100 Hz. For a 1 kHz tone there is a crossing about every 44.1 frames; ten crossings give 9
  // cycles over about 397 frames, which is 9 × 44100 / 397 ≈ 999.7 Hz. With fewer than two
  // crossings no period is measured, so the result is 0.
  return crossings > 1 ? (crossings - 1) * 44100.0 / double(last - first) : 0.0;
}

// The result is in raw 16-bit units, not a fraction of full scale.
int Peak(const std::vector<int16_t>& stereo, int channel, size_t from, size_t to) {
  int p = 0;
  for (size_t i = from; i < to; ++i) p = std::max(p, std::abs(int(stereo[i * 2 + channel])));
  return p;
}

// GetData counts bytes, four to a stereo frame. The last block is cut short: 43,659 frames become
// nine blocks of 4,410 and one of 3,969.
std::vector<int16_t> ReadAll(TMixer& mixer, size_t frames, size_t blockFrames = 4410) {
  std::vector<int16_t> out(frames * 2);
  for (size_t done = 0; done < frames; done += blockFrames)
    mixer.GetData(out.data() + done * 2, std::min(blockFrames, frames - done) * 4);
  return out;
}

}  // namespace

TEST(Mixer, ConvertsRateAndChannelsAtFullLevel) {
  struct Case {
    int rate, channels;
  } cases[] = {{16000, 1}, {48000, 2}, {22050, 1}, {44100, 2}};
  for (const auto& c : cases) {
    // The trace label is rate × 10 + channels, so 16 kHz mono shows as 160001.
    SCOPED_TRACE(c.rate * 10 + c.channels);
    auto push = std::make_shared<TPushStream>(c.rate, c.channels);
    TMixer mixer;
    mixer.AddChannel(push);
    const auto tone = Tone(c.rate, c.channels, 1000, 16000, c.rate);  // one second
    push->PutData(tone.data(), tone.size() * 2);
    // 43,659 frames. Both measurements use frames 4410 to 40000, which keeps them away from the
    // start and from the tail.
    const auto out = ReadAll(mixer, 44100 - 441);  // all but the resampler's delay
    for (int ch = 0; ch < 2; ++ch) {
      EXPECT_NEAR(Frequency(out, ch, 4410, 40000), 1000.0, 1.0);
      EXPECT_NEAR(Peak(out, ch, 4410, 40000), 16000, 160);  // mono reaches both channels at full level
    }
  }
}

TEST(Mixer, SilenceWhereSourcesHaveNothingAndSumOfSeveralClamps) {
  TMixer empty;
  std::vector<int16_t> buf(100, 1234);
  // Even with no channels, the mixer fills the whole 200 bytes (100 samples) with zeros and
  // reports them all as written.
  EXPECT_EQ(empty.GetData(buf.data(), 200), 200u);
  EXPECT_EQ(buf, std::vector<int16_t>(100, 0));

  auto a = std::make_shared<TPushStream>(44100, 2), b = std::make_shared<TPushStream>(44100, 2);
  TMixer mixer;
  mixer.AddChannel(a);
  mixer.AddChannel(b);
  const std::vector<int16_t> loud{30000, -30000, 100, -100};
  a->PutData(loud.data(), 8);
  b->PutData(loud.data(), 4);  // one frame only
  std::vector<int16_t> out(8, 77);
  mixer.GetData(out.data(), 16);
  // Frame one is the sum of both streams: 60,000 clamps to 32767 and −60,000 to −32768. Frame two
  // has only stream a. Frames three and four are silence.
  EXPECT_EQ(out, (std::vector<int16_t>{32767, -32768, 100, -100, 0, 0, 0, 0}));
  mixer.RemoveChannel(a.get());
  EXPECT_EQ(mixer.ChannelCount(), 1u);
}

TEST(Mixer, ConcurrentWritersAndReaderLoseNothing) {
  // Each of the two writers puts 200 blocks of 441 frames, all samples 1. Every sample that
  // arrives adds 1 to the sum and silence adds 0, so the expected sum is 2 × 200 × 441 × 2 =
  // 352,800.
  auto push = std::make_shared<TPushStream>(44100, 2, 60.0);
  TMixer mixer;
  mixer.AddChannel(push);
  std::atomic<bool> done{false};
  std::vector<std::thread> writers;
  for (int w = 0; w < 2; ++w)
    writers.emplace_back([&] {
      const std::vector<int16_t> frame(2 * 441, 1);
      for (int i = 0; i < 200; ++i) push->PutData(frame.data(), frame.size() * 2);
    });
  int64_t sum = 0;
  std::vector<int16_t> buf(4410 * 2);
  std::thread reader([&] {
    while (!done) {
      mixer.GetData(buf.data(), buf.size() * 2);
      for (int16_t s : buf) sum += s;
    }
  });
  for (auto& t : writers) t.join();
  done = true;
  reader.join();
  // The reader may stop with data still buffered, so the rest is drained here before the total is
  // checked.
  while (push->BufferedBytes() > 0) {
    mixer.GetData(buf.data(), buf.size() * 2);
    for (int16_t s : buf) sum += s;
  }
  EXPECT_EQ(sum, 2 * 200 * 441 * 2);
}

TEST(FileStream, DecodesA48kHzFileAtTheRightPitchAndLength) {
  const QString ffmpeg = testenv::FindProgram("ffmpeg");
  ASSERT_FALSE(ffmpeg.isEmpty());
  QTemporaryDir dir;
  const QString path = dir.filePath("tone.ogg");
  QProcess p;
  p.start(ffmpeg, {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=3", "-ac",
                   "1", "-c:a", "libvorbis", "-metadata", "title=テスト曲", "-metadata", "artist=Tester", path});
  ASSERT_TRUE(p.waitForFinished(30000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

  std::string error;
  auto file = TFileStream::Open(path.toStdString(), &error);
  ASSERT_TRUE(file) << error;
  // Length is in bytes at 44,100 Hz stereo 16-bit, which is 176,400 per second. Three seconds is
  // 529,200 bytes, with a tolerance of 400 bytes (100 frames).
  EXPECT_NEAR(file->Length(), 3 * 176400, 4 * 100);
  EXPECT_EQ(file->Tags().at("title"), "テスト曲");
  EXPECT_EQ(file->Tags().at("artist"), "Tester");

  std::shared_ptr<TFileStream> shared(std::move(file));
  TMixer mixer;
  mixer.AddChannel(shared);
  // Four seconds are read, so the three-second file ends inside the read and the frames after it
  // are zero.
  const auto out = ReadAll(mixer, 44100 * 4);
  // ffmpeg's sine source is at 1/8 of full scale
  size_t last = 0;
  for (size_t i = 0; i < out.size() / 2; ++i)
    if (out[i * 2] != 0) last = i;
  // The last non-zero frame should fall near 3 × 44,100 = 132,300.
  EXPECT_NEAR(double(last), 3 * 44100, 441);
  EXPECT_NEAR(Frequency(out, 0, 4410, 44100 * 2), 440.0, 0.5);
  EXPECT_NEAR(Frequency(out, 1, 4410, 44100 * 2), 440.0, 0.5);
  EXPECT_NEAR(Peak(out, 1, 4410, 44100 * 2), 4096, 200);
  EXPECT_TRUE(shared->Ended());
  EXPECT_NEAR(shared->Position(), 3 * 176400, 4 * 441);

  // Positions are in bytes: 352,800 bytes is two seconds.
  shared->SetPosition(176400 * 2);  // two seconds in: one second remains
  std::vector<int16_t> rest(44100 * 4);
  // This asks for 88,200 frames, but only about 44,100 remain after the seek.
  const size_t got = shared->ReadFrames(rest.data(), 44100 * 2);
  EXPECT_NEAR(double(got), 44100, 1200);
  EXPECT_FALSE(shared->Ended() && got == 0);
}

TEST(FileStream, UnreadableFilesGiveAReason) {
  QTemporaryDir dir;
  std::string error;
  EXPECT_FALSE(TFileStream::Open(dir.filePath("missing.mp3").toStdString(), &error));
  EXPECT_NE(error.find("missing.mp3"), std::string::npos);
  // 5,000 bytes of 'x' that no decoder can read: opening the file must still fail with a reason.
  QFile junk(dir.filePath("junk.mp3"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write(QByteArray(5000, 'x'));
  junk.close();
  error.clear();
  EXPECT_FALSE(TFileStream::Open(junk.fileName().toStdString(), &error));
  EXPECT_FALSE(error.empty());
}
