#include "encode/wave_log.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <vector>

#include "support/test_env.h"

namespace {

uint32_t Le32(const QByteArray& b, int at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
  return v;
}

std::vector<int16_t> Tone(size_t frames) {
  std::vector<int16_t> pcm(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    pcm[2 * i] = static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * 1000 * i / 44100.0)));
    pcm[2 * i + 1] = static_cast<int16_t>(-pcm[2 * i]);
  }
  return pcm;
}

}  // namespace

TEST(WaveLog, FinishedFileHoldsEveryByteAndDecodes) {
  QTemporaryDir dir;
  const QString path = dir.filePath("rec.wav");
  const auto pcm = Tone(44100 + 7);
  const size_t n = pcm.size() * 2;
  {
    TWaveLog wave;
    ASSERT_TRUE(wave.Create(path)) << wave.ErrorText().toStdString();
    QFile early(path);
    ASSERT_TRUE(early.open(QIODevice::ReadOnly));
    const QByteArray header = early.readAll();
    ASSERT_EQ(header.size(), 44);
    EXPECT_EQ(Le32(header, 4), 36u);
    EXPECT_EQ(Le32(header, 40), 0u);
    // Blocks of uneven size, as the capture chain may deliver.
    const auto* bytes = reinterpret_cast<const uint8_t*>(pcm.data());
    for (size_t off = 0; off < n;) {
      const size_t len = std::min<size_t>(n - off, 17640 + 4);
      wave.WritePcm(bytes + off, len);
      off += len;
    }
    wave.Finish();
    wave.Finish();
    EXPECT_TRUE(wave.ErrorText().isEmpty());
  }
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray all = f.readAll();
  ASSERT_EQ(static_cast<size_t>(all.size()), n + 44);
  EXPECT_EQ(Le32(all, 4), 36 + n);
  EXPECT_EQ(Le32(all, 40), n);
  EXPECT_EQ(std::memcmp(all.constData() + 44, pcm.data(), n), 0);

  const QString ffprobe = testenv::FindProgram("ffprobe");
  const QString ffmpeg = testenv::FindProgram("ffmpeg");
  ASSERT_FALSE(ffprobe.isEmpty() || ffmpeg.isEmpty());
  QProcess probe;
  probe.start(ffprobe, {"-v", "error", "-show_entries", "stream=codec_name,sample_rate,channels,duration_ts", "-of",
                        "default=nw=1", path});
  ASSERT_TRUE(probe.waitForFinished(30000));
  const QString info = QString::fromUtf8(probe.readAllStandardOutput());
  EXPECT_TRUE(info.contains("codec_name=pcm_s16le")) << info.toStdString();
  EXPECT_TRUE(info.contains("sample_rate=44100"));
  EXPECT_TRUE(info.contains("channels=2"));
  EXPECT_TRUE(info.contains(QString("duration_ts=%1").arg(44100 + 7))) << info.toStdString();

  QProcess decode;
  decode.start(ffmpeg, {"-v", "error", "-i", path, "-f", "s16le", "-"});
  ASSERT_TRUE(decode.waitForFinished(30000));
  const QByteArray decoded = decode.readAllStandardOutput();
  ASSERT_EQ(static_cast<size_t>(decoded.size()), n);
  EXPECT_EQ(std::memcmp(decoded.constData(), pcm.data(), n), 0);
}

TEST(WaveLog, SizeFieldsSaturateBeyondFourGibibytes) {
  const auto big = TWaveLog::Header(5ull << 30);
  const auto justFits = TWaveLog::Header(0xFFFFFFFFull);
  QByteArray b(reinterpret_cast<const char*>(big.data()), 44);
  QByteArray j(reinterpret_cast<const char*>(justFits.data()), 44);
  EXPECT_EQ(Le32(b, 4), 0xFFFFFFFFu);
  EXPECT_EQ(Le32(b, 40), 0xFFFFFFFFu);
  EXPECT_EQ(Le32(j, 4), 0xFFFFFFF7u);
  EXPECT_EQ(Le32(j, 40), 0xFFFFFFFFu - 44);
}

TEST(WaveLog, UnwritablePathIsReportedAndWritesAreIgnored) {
  TWaveLog wave;
  EXPECT_FALSE(wave.Create("/nonexistent-dir/x.wav"));
  EXPECT_FALSE(wave.ErrorText().isEmpty());
  const char block[4] = {};
  wave.WritePcm(block, sizeof block);
  EXPECT_FALSE(wave.IsOpen());
}

// A recording whose program dies (nothing finishes the file): the header
// already counts all but the last two seconds, so strict readers open it.
TEST(WaveLog, HeaderFollowsTheSoundWithoutFinish) {
  QTemporaryDir dir;
  const QString path = dir.filePath("rec.wav");
  TWaveLog wave;
  ASSERT_TRUE(wave.Create(path));
  const auto pcm = Tone(44100 * 5);
  const size_t n = pcm.size() * 2;
  const auto* bytes = reinterpret_cast<const uint8_t*>(pcm.data());
  for (size_t off = 0; off < n; off += 4410 * 4) wave.WritePcm(bytes + off, std::min<size_t>(4410 * 4, n - off));

  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray all = f.readAll();
  ASSERT_EQ(static_cast<size_t>(all.size()), n + 44) << "every block is on disk at once";
  const uint32_t counted = Le32(all, 40);
  EXPECT_EQ(Le32(all, 4), 36 + counted);
  EXPECT_EQ(counted % 4, 0u);
  EXPECT_GE(counted, n - TWaveLog::kHeaderEveryBytes);
  EXPECT_LE(counted, n);
}
