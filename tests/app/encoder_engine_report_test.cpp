// What "エンコーダエンジンについて" reports: an installation without the
// encoder folder, the system program found behind a launcher, and the line of
// a program's version output that is shown.
#include "app/encoder_engine_report.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

TEST(EncoderEngineReport, WithoutTheEncoderFolderEveryEngineIsUnavailable) {
  QTemporaryDir empty;
  QStringList probed;
  const auto engines = TEncoderEngineReport::Collect(empty.path(), {}, [&](const QString& program) {
    probed << program;
    return QStringLiteral("LAME 64bits version 3.100 (http://lame.sf.net)\n");
  });
  ASSERT_EQ(engines.size(), 7);  // GOGO, LAME, ACM, Ogg Vorbis, AAC, Opus, FLAC
  for (const auto& e : engines) {
    EXPECT_FALSE(e.Available) << e.Name.toStdString();
    EXPECT_TRUE(e.Launcher.startsWith(empty.path())) << e.Launcher.toStdString();
  }
  const QString text = TEncoderEngineReport::Text(engines);
  EXPECT_EQ(text.count("使用不可"), 7);
  EXPECT_EQ(text.count("使用可能"), 0);
  // The system programs are still named, so the user sees what is missing where.
  EXPECT_TRUE(probed.contains("/usr/bin/lame"));
  EXPECT_TRUE(probed.contains("/usr/bin/oggenc"));
  EXPECT_EQ(engines[1].Version, "LAME 64bits version 3.100 (http://lame.sf.net)");
}

TEST(EncoderEngineReport, VersionLineIsTheFirstLineWithANumber) {
  struct Case {
    const char* output;
    const char* line;
  } cases[] = {
      {"oggenc from vorbis-tools 1.4.2\n", "oggenc from vorbis-tools 1.4.2"},
      {"\n  \nLAME 64bits version 3.100 (http://lame.sf.net)\n\nmore 2\n",
       "LAME 64bits version 3.100 (http://lame.sf.net)"},
      {"usage: prog [options]\nprog 0.9\n", "prog 0.9"},
      {"", ""},
      {"no version here\n", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TEncoderEngineReport::VersionLine(QString::fromUtf8(c.output)), QString::fromUtf8(c.line))
        << c.output;
}
