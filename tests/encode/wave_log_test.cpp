/*
 * Tests TWaveLog, which writes 16-bit stereo 44.1 kHz PCM to a WAVE file with a 44-byte header
 * whose fields at bytes 4 and 40 hold the RIFF and data sizes. Create writes a header counting no
 * sound, WritePcm appends blocks and keeps the header close behind, and Finish makes it exact.
 * With SetSplit the sound goes into numbered part files cut where a TRecordingSplit says. Files
 * are read back and their header fields are checked against their sizes, and one test decodes with
 * ffprobe and ffmpeg, which testenv::FindProgram must find.
 */
#include "encode/wave_log.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <vector>

#include "support/test_env.h"

namespace {

// Builds the little-endian value from the highest byte down.
uint32_t Le32(const QByteArray& b, int at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
  return v;
}

// A 1 kHz sine of amplitude 12000, with the right sample the negation of the left; the vector is
// interleaved, so it holds two samples per frame.
std::vector<int16_t> Tone(size_t frames) {
  std::vector<int16_t> pcm(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    pcm[2 * i] = static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * 1000 * i / 44100.0)));
    pcm[2 * i + 1] = static_cast<int16_t>(-pcm[2 * i]);
  }
  return pcm;
}

// Stereo frames counting up, so that any lost, repeated or moved sample shows.
std::vector<uint8_t> Counting(size_t frames) {
  std::vector<uint8_t> bytes(frames * 4);
  for (size_t i = 0; i < frames; ++i) {
    // Each frame's 4 bytes come from its index times an odd multiplier, so indexes below 2^32 give
    // distinct frames and a lost or moved one shows.
    const auto v = static_cast<uint32_t>(i * 2654435761u);
    std::memcpy(&bytes[i * 4], &v, 4);
  }
  return bytes;
}

// Returns the sound after the header, and expects that header to be finished: data size equals
// file size minus 44, RIFF size equals file size minus 8.
QByteArray SoundOf(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray all = f.readAll();
  // A finished part's header counts exactly what it holds.
  EXPECT_EQ(Le32(all, 40), static_cast<uint32_t>(all.size() - 44)) << path.toStdString();
  EXPECT_EQ(Le32(all, 4), static_cast<uint32_t>(all.size() - 8)) << path.toStdString();
  return all.mid(44);
}

}  // namespace

TEST(WaveLog, FinishedFileHoldsEveryByteAndDecodes) {
  QTemporaryDir dir;
  const QString path = dir.filePath("rec.wav");
  // One second plus 7 frames, so the length is not a whole number of blocks.
  const auto pcm = Tone(44100 + 7);
  // Two bytes per sample and two samples per frame: 44107 × 4 = 176428 bytes.
  const size_t n = pcm.size() * 2;
  {
    TWaveLog wave;
    ASSERT_TRUE(wave.Create(path)) << wave.ErrorText().toStdString();
    // The file is read before any sound: the header is already on disk, with RIFF size 36 and data
    // size 0.
    QFile early(path);
    ASSERT_TRUE(early.open(QIODevice::ReadOnly));
    const QByteArray header = early.readAll();
    ASSERT_EQ(header.size(), 44);
    EXPECT_EQ(Le32(header, 4), 36u);
    EXPECT_EQ(Le32(header, 40), 0u);
    // Blocks of uneven size, as the capture chain may deliver.
    const auto* bytes = reinterpret_cast<const uint8_t*>(pcm.data());
    for (size_t off = 0; off < n;) {
      // Blocks of 4411 frames (17644 bytes), with the last one shorter.
      const size_t len = std::min<size_t>(n - off, 17640 + 4);
      wave.WritePcm(bytes + off, len);
      off += len;
    }
    wave.Finish();
    // A second Finish must leave the file and the error text as they are.
    wave.Finish();
    EXPECT_TRUE(wave.ErrorText().isEmpty());
  }
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray all = f.readAll();
  ASSERT_EQ(static_cast<size_t>(all.size()), n + 44);
  // The RIFF size is 36 + n: the 44 header bytes less the 8 bytes of the RIFF tag and size field.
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
  // duration_ts counts frames, so it must be 44107.
  EXPECT_TRUE(info.contains(QString("duration_ts=%1").arg(44100 + 7))) << info.toStdString();

  QProcess decode;
  decode.start(ffmpeg, {"-v", "error", "-i", path, "-f", "s16le", "-"});
  ASSERT_TRUE(decode.waitForFinished(30000));
  const QByteArray decoded = decode.readAllStandardOutput();
  ASSERT_EQ(static_cast<size_t>(decoded.size()), n);
  EXPECT_EQ(std::memcmp(decoded.constData(), pcm.data(), n), 0);
}

TEST(WaveLog, SizeFieldsSaturateBeyondFourGibibytes) {
  // 5 GiB does not fit in 32 bits, so both fields saturate at 0xFFFFFFFF.
  const auto big = TWaveLog::Header(5ull << 30);
  const auto justFits = TWaveLog::Header(0xFFFFFFFFull);
  QByteArray b(reinterpret_cast<const char*>(big.data()), 44);
  QByteArray j(reinterpret_cast<const char*>(justFits.data()), 44);
  EXPECT_EQ(Le32(b, 4), 0xFFFFFFFFu);
  EXPECT_EQ(Le32(b, 40), 0xFFFFFFFFu);
  // 36 + 0xFFFFFFFF would overflow, so the data field stops at 0xFFFFFFFF - 44 and RIFF at 36
  // more, 0xFFFFFFF7. The 44 header bytes plus that data then total exactly 0xFFFFFFFF.
  EXPECT_EQ(Le32(j, 4), 0xFFFFFFF7u);
  EXPECT_EQ(Le32(j, 40), 0xFFFFFFFFu - 44);
}

TEST(WaveLog, UnwritablePathIsReportedAndWritesAreIgnored) {
  TWaveLog wave;
  // A missing folder makes Create fail and set ErrorText; WritePcm afterwards leaves the log
  // closed.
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
  // Fifty blocks of 4410 frames (0.1 s each) with no Finish.
  for (size_t off = 0; off < n; off += 4410 * 4) wave.WritePcm(bytes + off, std::min<size_t>(4410 * 4, n - off));

  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray all = f.readAll();
  ASSERT_EQ(static_cast<size_t>(all.size()), n + 44) << "every block is on disk at once";
  const uint32_t counted = Le32(all, 40);
  EXPECT_EQ(Le32(all, 4), 36 + counted);
  EXPECT_EQ(counted % 4, 0u);
  // The header may lag the sound by up to kHeaderEveryBytes, but it always counts whole 4-byte
  // frames.
  EXPECT_GE(counted, n - TWaveLog::kHeaderEveryBytes);
  EXPECT_LE(counted, n);
}

TEST(WaveLog, SplitPartsJoinedEqualTheUnsplitRecordingSampleForSample) {
  QTemporaryDir dir;
  const QString base = dir.filePath("show (20261213 100000)");
  TWaveLog whole, split;
  // With a split, Create gets an empty path and the parts are named from base with a four-digit
  // suffix.
  split.SetSplit(TRecordingSplit(TRecordingSplit::TMode::EveryMinutes, 1), base);
  ASSERT_TRUE(whole.Create(dir.filePath("whole.wav")));
  ASSERT_TRUE(split.Create(QString()));
  // Two and a half minutes in blocks of an odd frame count, so that the cuts
  // fall inside blocks.
  const auto sound = Counting(44100 * 150);
  // 1237 frames per block do not divide one minute's 2646000 frames, which leaves 57 over, so the
  // cuts land inside blocks.
  const size_t block = 1237 * 4;
  for (size_t off = 0; off < sound.size(); off += block) {
    const size_t n = std::min(block, sound.size() - off);
    whole.WritePcm(sound.data() + off, n);
    split.WritePcm(sound.data() + off, n);
  }
  // 150 s at one part per minute is 60 + 60 + 30 seconds: three parts.
  EXPECT_EQ(split.Part(), 3);
  whole.Finish();
  split.Finish();
  EXPECT_TRUE(split.ErrorText().isEmpty());

  const QStringList parts = QDir(dir.path()).entryList({"show*"}, QDir::Files, QDir::Name);
  ASSERT_EQ(parts, QStringList({"show (20261213 100000)-0001.wav", "show (20261213 100000)-0002.wav",
                                "show (20261213 100000)-0003.wav"}));
  QByteArray joined;
  for (const QString& part : parts) {
    const QByteArray sound = SoundOf(dir.filePath(part));
    if (part != parts.last()) {
      // 60 s × 176400 bytes = 10584000 bytes for each full part.
      EXPECT_EQ(sound.size(), 60 * 176400) << part.toStdString();
    }
    joined += sound;
  }
  const QByteArray unsplit = SoundOf(dir.filePath("whole.wav"));
  ASSERT_EQ(unsplit.size(), static_cast<qsizetype>(sound.size()));
  EXPECT_TRUE(joined == unsplit);
}

TEST(WaveLog, AFullHourSplitCutsAtTheClockAndAPartThatCannotBeMadeEndsTheSavingOnce) {
  QTemporaryDir dir;
  const QString base = dir.filePath("night");
  // The first part opens at 21:59:58, so it gets 2 s up to the hour.
  QDateTime clock(QDate(2026, 12, 13), QTime(21, 59, 58));
  TWaveLog wave;
  wave.SetSplit(TRecordingSplit(TRecordingSplit::TMode::FullHour, 60, [&clock] { return clock; }), base);
  int reports = 0;
  QString reason;
  wave.SetErrorHandler([&](const QString& why) {
    ++reports;
    reason = why;
  });
  ASSERT_TRUE(wave.Create(QString()));
  // The third part's name is taken by a folder: it cannot be created.
  ASSERT_TRUE(QDir(dir.path()).mkdir("night-0003.wav"));
  const auto sound = Counting(44100 * 3);
  clock = clock.addSecs(2);  // the clock at the cut: 22:00:00, a whole hour to go
  // Three seconds of sound: 2 s close part one, the cut reads 22:00:00 and gives part two a whole
  // hour, and the last 1 s (176400 bytes) lands in it.
  wave.WritePcm(sound.data(), sound.size());
  EXPECT_EQ(wave.Part(), 2);
  EXPECT_EQ(wave.DataBytes(), 176400u);
  wave.Finish();
  EXPECT_EQ(SoundOf(base + "-0001.wav").size(), 2 * 176400);
  EXPECT_EQ(SoundOf(base + "-0002.wav").size(), 176400);
  EXPECT_EQ(reports, 0);

  // A second log with the same base and one-minute parts; since night-0003.wav is a folder, its
  // third part cannot be created.
  TWaveLog short1;
  short1.SetSplit(TRecordingSplit(TRecordingSplit::TMode::EveryMinutes, 1), base);
  short1.SetErrorHandler([&](const QString& why) {
    ++reports;
    reason = why;
  });
  ASSERT_TRUE(short1.Create(QString()));
  const auto twoMinutes = Counting(44100 * 120);
  // Six minutes are offered, but the saving ends when part three fails.
  for (int i = 0; i < 3; ++i) short1.WritePcm(twoMinutes.data(), twoMinutes.size());
  short1.Finish();
  // reports was 0 after the first log, so the second log reported exactly once.
  EXPECT_EQ(reports, 1);
  EXPECT_FALSE(reason.isEmpty());
  EXPECT_FALSE(short1.IsOpen());
  // What came before the failed cut is whole.
  EXPECT_EQ(SoundOf(base + "-0001.wav").size(), 60 * 176400);
  EXPECT_EQ(SoundOf(base + "-0002.wav").size(), 60 * 176400);
}
