#include "encode/save_name.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

const QDateTime kNow(QDate(2013, 5, 1), QTime(12, 34, 56));
const QString kStamp = QStringLiteral(" (20130501 123456)");

}  // namespace

// Whatever the title holds, the WAVE file and the encoded file are two files
// that can be created inside the save folder, named by the title's safe form,
// cut to the file system's limit, with the stamp and extension kept.
TEST(SaveName, AnyTitleGivesTwoFilesInsideTheFolder) {
  QTemporaryDir dir;
  const QString folder = QDir(dir.path()).canonicalPath();
  const struct {
    const char* what;
    QString title;
    QString expectedTitle;  // empty: only the general rules are checked
  } cases[] = {
      {"separators as look-alikes", QStringLiteral("a/b:c"), QStringLiteral("a／b：c")},
      {"NUL dropped", QStringLiteral("x") + QChar(0) + QStringLiteral("y"), QStringLiteral("xy")},
      {"control characters dropped", QStringLiteral("t\tn\nr\re\x1b") + QChar(0x7f) + QChar(0x85) + "z",
       QStringLiteral("tnrez")},
      {"climbing out", QStringLiteral("../../etc/passwd"), QStringLiteral("．．／..／etc／passwd")},
      {"backslashes", QStringLiteral("\\..\\x"), QStringLiteral("￥..￥x")},
      {"dots alone, not hidden", QStringLiteral(".."), QStringLiteral("．．")},
      {"empty", QString(), QStringLiteral("")},
      {"lone surrogate dropped", QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"), QStringLiteral("ab")},
      {"5000 ASCII", QString(5000, u'a'), QString()},
      {"5000 kana", QString(5000, u'あ'), QString()},
      {"emoji pairs", QString::fromUtf8("\xF0\x9F\x98\x80").repeated(300), QString()},
      {"accents stay with their letter", QStringLiteral("e\u0301").repeated(200), QString()},
      {"mixed long with slashes", QStringLiteral("放送/") .repeated(1500), QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString base = TSaveName::BaseName(folder, c.title, kNow);
    const QString wav = base + ".wav", mp3 = base + ".mp3";
    EXPECT_NE(wav, mp3);
    const QString name = QFileInfo(wav).fileName();
    EXPECT_EQ(QFileInfo(wav).absolutePath(), folder);
    EXPECT_LE(name.toUtf8().size(), TSaveName::kNameMaxBytes);
    EXPECT_TRUE(name.endsWith(kStamp + ".wav")) << name.toStdString();
    for (QChar ch : name) EXPECT_FALSE(ch == u'/' || ch == u'\\' || ch.category() == QChar::Other_Control);
    // The name's title is the front of the title's safe form, whole characters only.
    const QString titlePart = name.chopped(kStamp.size() + 4);
    EXPECT_TRUE(TSaveName::SafeTitle(c.title).startsWith(titlePart));
    EXPECT_EQ(QString::fromUtf8(titlePart.toUtf8()), titlePart) << "a character was cut in half";
    if (!c.expectedTitle.isNull()) {
      EXPECT_EQ(titlePart, c.expectedTitle);
    }
    if (c.title.size() >= 1000) {
      EXPECT_GT(name.toUtf8().size(), TSaveName::kNameMaxBytes - 4 - 4);
    }
    // The system takes both names: the limit is the real one.
    for (const QString& path : {wav, mp3}) {
      QFile f(path);
      EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << f.errorString().toStdString();
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2);
    for (const QString& f : QDir(folder).entryList(QDir::Files | QDir::Hidden)) QFile::remove(QDir(folder).filePath(f));
  }
}

TEST(SaveName, AccentsAreNotSeparatedFromTheirLetter) {
  const QString base = TSaveName::BaseName("/s", QStringLiteral("e\u0301").repeated(200), kNow);
  const QString title = QFileInfo(base).fileName().chopped(kStamp.size());
  ASSERT_FALSE(title.isEmpty());
  EXPECT_EQ(title.back(), QChar(0x0301));
}

TEST(SaveName, ASerialInTheStampStillFitsTheLimit) {
  const QString base = TSaveName::BaseName("/s", QStringLiteral("長").repeated(1000), kNow, 12);
  EXPECT_TRUE(base.endsWith(" (20130501 123456-12)")) << base.toStdString();
  EXPECT_LE((QFileInfo(base).fileName() + ".mp3").toUtf8().size(), TSaveName::kNameMaxBytes);
}
