// "バージョン情報" and "エンコーダエンジンについて" read the versions of
// libavcodec/libavformat through the decoder library: without it those two
// show as unknown and everything else is still listed; with it, their real
// run-time versions. One test: the loaded library belongs to the process.
#include "app/library_versions.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/encoder_engine_report.h"
#include "audio/engine/decode_library.h"
#include "support/test_env.h"

namespace {

QString VersionOf(const QString& prefix) {
  for (const auto& e : TLibraryVersions::InUse())
    if (e.Name.startsWith(prefix)) return e.Version;
  return QStringLiteral("(not listed)");
}

QString AacVersion() {
  for (const auto& e :
       TEncoderEngineReport::Collect(testenv::ProgramDir(), {}, [](const QString&) { return QString(); }))
    if (e.Mode == TCurrentMode::cmAAC) return e.Version;
  return QStringLiteral("(not listed)");
}

}  // namespace

TEST(LibraryVersions, DecoderLibrariesAreUnknownWithoutTheDecoderLibraryAndReadWithIt) {
  QTemporaryDir empty;
  TDecodeLibrary::SetProgramDir(empty.path().toStdString());
  EXPECT_EQ(VersionOf("libavcodec"), "不明");
  EXPECT_EQ(VersionOf("libavformat"), "不明");
  for (const char* other : {"Qt", "libpulse", "libavutil", "libswresample", "libmp3lame", "zlib", "PCRE2"})
    EXPECT_TRUE(VersionOf(other).front().isDigit()) << other << " " << VersionOf(other).toStdString();
  EXPECT_TRUE(TLibraryVersions::Text("1.30").contains("libavformat (FFmpeg)  不明"));
  EXPECT_EQ(AacVersion(), "");  // shown as "不明"

  TDecodeLibrary::SetProgramDir(testenv::ProgramDir().toStdString());
  const QString avformat = VersionOf("libavformat");
  EXPECT_TRUE(avformat.front().isDigit()) << avformat.toStdString();
  EXPECT_EQ(avformat.count('.'), 2);
  EXPECT_TRUE(AacVersion().startsWith("libavcodec " + VersionOf("libavcodec"))) << AacVersion().toStdString();
}
