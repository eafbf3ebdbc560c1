// 8-bit tag text: Shift_JIS where the bytes are Shift_JIS, Latin-1 otherwise;
// checked on the bytes alone and on MP3 files carrying them in ID3v1 and in
// ID3v2 frames marked ISO-8859-1, read the way the playlist reads them.
#include "audio/tag_text.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "audio/tag_record.h"
#include "tone_files.h"

namespace {

// Builds a QByteArray from a list of byte values so bytes above 0x7F can be written without casts;
// the length comes from the list, so zero bytes inside it are kept.
QByteArray Bytes(std::initializer_list<unsigned char> b) { return QByteArray(reinterpret_cast<const char*>(std::data(b)), b.size()); }

// Each case pairs raw 8-bit bytes with the text FromEightBit must produce. The truncated case
// shows that bytes ending partway through a two-byte character are not partly decoded: the whole
// run comes back byte-for-byte as Latin-1.
TEST(TagText, ShiftJisWhenValidLatin1Otherwise) {
  struct Case {
    const char* what;
    QByteArray bytes;
    QString text;
  } cases[] = {
      {"kanji and kana", Bytes({0x92, 0xA9, 0x82, 0xCC, 0x89, 0xCC}), QStringLiteral("朝の歌")},
      {"trail bytes in ASCII range", Bytes({0x8E, 0x52, 0x93, 0x63}), QStringLiteral("山田")},
      {"0x5C as a trail byte", Bytes({0x95, 0x5C, 0x8E, 0xA6}), QStringLiteral("表示")},
      {"half-width katakana", Bytes({0xD7, 0xBC, 0xDE, 0xB5}), QStringLiteral("ﾗｼﾞｵ")},
      {"mixed with ASCII", Bytes({'D', 'J', ' ', 0x82, 0xD9, 0x82, 0xB5}), QStringLiteral("DJ ほし")},
      {"plain ASCII", QByteArray("Morning Song"), QStringLiteral("Morning Song")},
      {"Latin-1, lead byte at the end", Bytes({'C', 'a', 'f', 0xE9}), QStringLiteral("Café")},
      {"Latin-1 into the user-defined area", Bytes({'B', 'j', 0xF6, 'r', 'k'}), QStringLiteral("Björk")},
      {"Latin-1, unmapped pair", Bytes({'M', 0xFC, 'l', 'l', 'e', 'r'}), QStringLiteral("Müller")},
      {"cut Shift_JIS", Bytes({0x92, 0xA9, 0x82}), QString::fromLatin1("\x92\xA9\x82")},
      {"empty", QByteArray(), QString()},
  };
  // The case label is streamed into the failure message so a mismatch names its case.
  for (const Case& c : cases) EXPECT_EQ(tag_text::FromEightBit(c.bytes), c.text) << c.what;

  // The decoder hands 8-bit fields over as Latin-1 in UTF-8; Unicode fields stay as they are.
  EXPECT_EQ(tag_text::FromDecoder(QString::fromLatin1(Bytes({0x8E, 0x52, 0x93, 0x63})).toStdString()),
            QStringLiteral("山田"));
  // Text that is already proper UTF-8 with no Shift_JIS reading passes through unchanged.
  EXPECT_EQ(tag_text::FromDecoder("Café"), QStringLiteral("Café"));
  // ID3v1 fields come as raw bytes.
  EXPECT_EQ(tag_text::FromDecoder(Bytes({0x92, 0xA9, 0x82, 0xCC, 0x89, 0xCC}).toStdString()), QStringLiteral("朝の歌"));
  // A lone 0xE9 is not valid UTF-8, yet it must still come out as Latin-1 rather than as a
  // replacement character.
  EXPECT_EQ(tag_text::FromDecoder(Bytes({'C', 'a', 'f', 0xE9}).toStdString()), QStringLiteral("Café"));
  // Genuine UTF-8 Japanese mixed with a non-ASCII symbol stays as it is, so having high bytes
  // alone does not trigger a Shift_JIS reading.
  EXPECT_EQ(tag_text::FromDecoder("朝の歌 ©"), QStringLiteral("朝の歌 ©"));
}

// ID3v2.3 frame: id, size, flags, encoding byte, text.
QByteArray Frame(const char* id, char encoding, const QByteArray& text) {
  // The size written next counts this encoding byte as well as the text, e.g. six text bytes give
  // a body of 7.
  const QByteArray body = encoding + text;
  QByteArray f(id, 4);
  // Writes the four-byte big-endian size using all 8 bits of each byte, as v2.3 frames use: a
  // 7-byte body becomes 00 00 00 07.
  for (int shift : {24, 16, 8, 0}) f += static_cast<char>((body.size() >> shift) & 0xFF);
  // Two zero flag bytes come between the size and the body.
  return f + QByteArray(2, '\0') + body;
}

QByteArray Id3v2(const QByteArray& frames) {
  // The explicit length keeps the version and flag bytes; as a C string the literal would stop at
  // the first zero byte.
  QByteArray h("ID3\x03\x00\x00", 6);
  // The tag size is synchsafe, 7 bits per byte, and excludes this 10-byte header: 200 bytes of
  // frames give 00 00 01 48.
  for (int shift : {21, 14, 7, 0}) h += static_cast<char>((frames.size() >> shift) & 0x7F);
  return h + frames;
}

// Pads with NULs to exactly `size` bytes; the `true` argument truncates longer text, so every
// ID3v1 field keeps its fixed width.
QByteArray Field(const QByteArray& text, int size) { return text.leftJustified(size, '\0', true); }

// Lays out the 128-byte ID3v1 block: "TAG", three 30-byte text fields, a 4-byte year, an empty
// 30-byte comment and a genre byte of 0xFF.
QByteArray Id3v1(const QByteArray& title, const QByteArray& artist, const QByteArray& album) {
  return "TAG" + Field(title, 30) + Field(artist, 30) + Field(album, 30) + Field("1999", 4) + Field({}, 30) +
         QByteArray(1, '\xFF');
}

TEST(TagText, JapaneseMp3TagsOfBothKindsReadAsTheyWereMeant) {
  QTemporaryDir dir;
  const QString plain = dir.filePath("plain.mp3");
  // With ID3v2 writing and the Xing header turned off, ffmpeg emits bare MPEG frames. The check
  // below confirms this, so the tags spliced in are the only ones the reader can find.
  ASSERT_TRUE(tonefiles::Make(plain, 440, 1.0, 44100, 2, {}, {"-id3v2_version", "0", "-write_xing", "0"}));
  QFile f(plain);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray audio = f.readAll();
  ASSERT_FALSE(audio.startsWith("ID3"));

  // Prepends the FF FE byte-order mark to the UTF-16 bytes of the string. Together with encoding 1
  // on TALB, this gives a Unicode field that must pass unchanged beside the two ISO-8859-1 frames
  // carrying Shift_JIS bytes.
  const QByteArray utf16Cafe = QByteArray("\xFF\xFE", 2) +
                               QByteArray(reinterpret_cast<const char*>(u"Café"), 8);  // little-endian here
  struct Case {
    const char* name;
    QByteArray bytes;
    QString title, artist, album;
  } cases[] = {
      {"v2.mp3",
       Id3v2(Frame("TIT2", 0, Bytes({0x92, 0xA9, 0x82, 0xCC, 0x89, 0xCC})) + Frame("TPE1", 0, Bytes({0x8E, 0x52, 0x93, 0x63})) +
             Frame("TALB", 1, utf16Cafe)) +
           audio,
       QStringLiteral("朝の歌"), QStringLiteral("山田"), QStringLiteral("Café")},
      {"v1.mp3", audio + Id3v1(Bytes({0x96, 0xE9, 0x82, 0xCC, 0x89, 0xCC}), Bytes({'D', 'J', 0x82, 0xD9, 0x82, 0xB5}),
                               Bytes({'C', 'a', 'f', 0xE9})),
       QStringLiteral("夜の歌"), QStringLiteral("DJほし"), QStringLiteral("Café")},
  };
  for (const Case& c : cases) {
    // The ID3v2 case puts its tag before the audio and the ID3v1 case after it, matching where
    // each tag kind is looked for.
    QFile out(dir.filePath(c.name));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(c.bytes);
    // Closing flushes the bytes to disk before TTagRecord::Read opens the same path.
    out.close();
    const TTagRecord tag = TTagRecord::Read(out.fileName());
    EXPECT_EQ(tag.Name, c.title) << c.name;
    EXPECT_EQ(tag.Artist, c.artist) << c.name;
    EXPECT_EQ(tag.Album, c.album) << c.name;
  }
}

}  // namespace
