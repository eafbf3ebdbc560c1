// The encoded save file cut into parts: real encoder output (ffmpeg's LAME,
// AAC, Vorbis, Opus and FLAC) written in odd-sized blocks, each part played
// by ffmpeg from its start, and the parts together the whole recording.
#include "app/encoded_parts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "support/audio_probe.h"
#include "support/test_env.h"

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Parts of 20 s: the clock always says 20 s before the full hour.
TRecordingSplit TwentySeconds() {
  return TRecordingSplit(TRecordingSplit::TMode::FullHour, 60,
                         [] { return QDateTime(QDate(2026, 12, 14), QTime(12, 59, 40)); });
}

}  // namespace

TEST(EncodedParts, EachPartPlaysFromItsStartAndTogetherTheyHoldTheWholeRecording) {
  const struct {
    const char* ext;
    QStringList codec;
    TEncodedParts::TFormat format;
    int oggRate;
    double slack;  // how far past 20 s a part may run: one frame, or one page
  } cases[] = {
      {".mp3", {"-c:a", "libmp3lame", "-b:a", "64k"}, TEncodedParts::TFormat::Mp3, 0, 0.05},
      {".aac", {"-c:a", "aac", "-b:a", "64k", "-f", "adts"}, TEncodedParts::TFormat::Adts, 0, 0.05},
      {".ogg", {"-c:a", "libvorbis", "-q:a", "2"}, TEncodedParts::TFormat::Ogg, 44100, 1.1},
      {".opus", {"-c:a", "libopus", "-b:a", "48k"}, TEncodedParts::TFormat::Ogg, 48000, 1.1},
      {".oga", {"-c:a", "flac", "-f", "ogg"}, TEncodedParts::TFormat::Ogg, 44100, 1.1},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    const QString ext = QString::fromLatin1(c.ext);
    SCOPED_TRACE(c.ext);
    const QString whole = dir.filePath("whole" + ext);
    QProcess ffmpeg;
    ffmpeg.start(testenv::FindProgram("ffmpeg"), QStringList{"-v", "error", "-y", "-f", "lavfi", "-i",
                                                             "sine=frequency=440:duration=45", "-ac", "2"} +
                                                     c.codec + QStringList{whole});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0)
        << ffmpeg.readAllStandardError().data();
    const QByteArray stream = ReadAll(whole);

    const QString base = dir.filePath("show" + ext.mid(1));
    auto first = std::make_unique<QFile>(base + "-0001" + ext);
    ASSERT_TRUE(first->open(QIODevice::WriteOnly | QIODevice::Truncate));
    {
      TEncodedParts parts(std::move(first), base, ext, c.format, c.oggRate, TwentySeconds());
      for (qsizetype at = 0; at < stream.size(); at += 997)
        ASSERT_EQ(parts.write(stream.mid(at, 997)), std::min<qsizetype>(997, stream.size() - at));
      EXPECT_EQ(parts.Part(), 3);
      EXPECT_TRUE(parts.Finish().isEmpty());
    }
    ASSERT_FALSE(QFile::exists(base + "-0004" + ext));

    // Every part plays from its start; the first two hold 20 s each.
    double total = 0;
    QByteArray joined;
    QByteArray head;
    for (int part = 1; part <= 3; ++part) {
      const QString path = base + QStringLiteral("-%1").arg(part, 4, 10, QLatin1Char('0')) + ext;
      const std::vector<int16_t> sound = audioprobe::DecodeMono(path);
      const double seconds = sound.size() / 44100.0;
      EXPECT_NEAR(audioprobe::ToneFrequency(sound), 440, 5) << part;
      if (part < 3) {
        EXPECT_GE(seconds, 20 - 0.05) << part;
        EXPECT_LE(seconds, 20 + c.slack) << part;
      }
      total += seconds;
      QByteArray bytes = ReadAll(path);
      if (c.format == TEncodedParts::TFormat::Ogg) {
        // A later part opens with the stream's header pages, as the first did.
        if (part == 1) {
          qsizetype audio = 0;  // the first page with a granule position past 0
          while (audio < bytes.size()) {
            const qsizetype segments = static_cast<uint8_t>(bytes[audio + 26]);
            qsizetype body = 0;
            for (int i = 0; i < segments; ++i) body += static_cast<uint8_t>(bytes[audio + 27 + i]);
            const QByteArray granule = bytes.mid(audio + 6, 8);
            if (granule != QByteArray(8, '\0') && granule != QByteArray(8, '\xff')) break;
            audio += 27 + segments + body;
          }
          head = bytes.left(audio);
          ASSERT_FALSE(head.isEmpty());
        } else {
          ASSERT_TRUE(bytes.startsWith(head)) << part;
          bytes.remove(0, head.size());
        }
      }
      joined += bytes;
    }
    EXPECT_TRUE(joined == stream) << "the parts hold the stream's bytes once each, in order";
    EXPECT_NEAR(total, audioprobe::DecodeMono(whole).size() / 44100.0, 0.2);
  }
}

TEST(EncodedParts, BytesThatAreNoFramesAreSavedAsTheyCame) {
  QTemporaryDir dir;
  QByteArray noise;
  for (int i = 0; i < 20000; ++i) noise.append(static_cast<char>((i * 7919) % 251 == 0 ? 0xFF : i * 31));
  const QString base = dir.filePath("noise");
  auto first = std::make_unique<QFile>(base + "-0001.mp3");
  ASSERT_TRUE(first->open(QIODevice::WriteOnly));
  TEncodedParts parts(std::move(first), base, ".mp3", TEncodedParts::TFormat::Mp3, 0, TwentySeconds());
  for (qsizetype at = 0; at < noise.size(); at += 333) parts.write(noise.mid(at, 333));
  EXPECT_TRUE(parts.Finish().isEmpty());
  EXPECT_EQ(ReadAll(base + "-0001.mp3"), noise);
  EXPECT_EQ(parts.Part(), 1);
}
