// Where a server joining a running stream may start: a real Ogg Vorbis file
// cut at arbitrary places, and what a late joiner is given must decode.
#include "app/stream_join.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "support/audio_probe.h"
#include "support/test_env.h"

namespace {

// Six seconds of a 1 kHz tone as Ogg Vorbis, made by FFmpeg.
QByteArray ToneOgg(const QTemporaryDir& dir) {
  const QString path = dir.filePath("tone.ogg");
  QProcess p;
  p.start(testenv::FindProgram("ffmpeg"), {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=1000:duration=6",
                                           "-ac", "2", "-c:a", "libvorbis", "-q:a", "4", path});
  if (!p.waitForFinished(60000)) return {};
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray Join(const QList<TStreamJoin::TUnit>& units) {
  QByteArray all;
  for (const auto& u : units) all += u.bytes;
  return all;
}

}  // namespace

TEST(StreamJoin, OggIsCutIntoWholePagesAndALateJoinerGetsTheHeadFirst) {
  QTemporaryDir dir;
  const QByteArray ogg = ToneOgg(dir);
  ASSERT_GT(ogg.size(), 10000);
  for (const int chunk : {1, 7, 4096, static_cast<int>(ogg.size())}) {
    SCOPED_TRACE(chunk);
    TStreamJoin join(true);
    QList<TStreamJoin::TUnit> units;
    for (qsizetype at = 0; at < ogg.size(); at += chunk) {
      for (const auto& u : join.Feed(ogg.mid(at, chunk))) {
        EXPECT_TRUE(u.bytes.startsWith("OggS"));
        join.Keep(u);
        units << u;
      }
    }
    EXPECT_EQ(Join(units), ogg) << "nothing lost, nothing added";
    // The head: the leading pages that are headers, and nothing after them.
    ASSERT_GE(units.size(), 4);
    EXPECT_TRUE(units[0].head);
    EXPECT_TRUE(units[1].head);
    qsizetype headPages = 0;
    while (units[headPages].head) ++headPages;
    for (qsizetype i = headPages; i < units.size(); ++i) EXPECT_FALSE(units[i].head);
    QByteArray head;
    for (qsizetype i = 0; i < headPages; ++i) head += units[i].bytes;
    EXPECT_EQ(join.Head(), head);

    if (chunk != 4096) continue;
    // A listener given the head and then the pages from the middle hears the tone.
    const qsizetype middle = (headPages + units.size()) / 2;
    const QString late = dir.filePath("late.ogg");
    QFile f(late);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(join.Head() + Join(units.mid(middle)));
    f.close();
    const auto pcm = audioprobe::DecodeMono(late);
    EXPECT_GT(pcm.size(), 44100u / 2);
    EXPECT_NEAR(audioprobe::ToneFrequency(pcm), 1000.0, 5.0);
  }
}

TEST(StreamJoin, BytesThatAreNotPagesStillPassAndOtherStreamsPassAsTheyCome) {
  // Damaged: garbage before a page and a lone capture pattern's start at the end.
  TStreamJoin ogg(true);
  QByteArray page("OggS");
  page += QByteArray(22, '\0');
  page += char(1);      // one segment
  page += char(3);      // of three bytes
  page += "abc";
  const QByteArray input = QByteArray("garbage") + page + "Og";
  QByteArray out;
  for (const auto& u : ogg.Feed(input)) out += u.bytes;
  for (const auto& u : ogg.Feed("ZZ" + QByteArray(30, 'x'))) out += u.bytes;  // not a page after all
  EXPECT_EQ(out, input + "ZZ" + QByteArray(30, 'x'));

  // MP3 and AAC pass as they come: players find the next frame themselves.
  TStreamJoin mp3(false);
  const auto units = mp3.Feed("\xff\xfb\x90\x00 frame");
  ASSERT_EQ(units.size(), 1);
  EXPECT_EQ(units[0].bytes, QByteArray("\xff\xfb\x90\x00 frame"));
  EXPECT_TRUE(mp3.Head().isEmpty());
}
