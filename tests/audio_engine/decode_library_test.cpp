// The music-file decoder library loaded at run time: a program directory
// without it, or with something else under its name, makes opening a file
// fail with the reason (and nothing else); once loaded it stays loaded.
// Everything runs in one test: the loaded library belongs to the process.
#include "audio/engine/decode_library.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "audio/engine/file_stream.h"
#include "support/test_env.h"

namespace {

// A 44,100 Hz stereo 16-bit WAVE file of the given samples.
QByteArray Wave(const std::vector<int16_t>& samples) {
  QByteArray data(reinterpret_cast<const char*>(samples.data()), int(samples.size() * 2));
  auto le32 = [](uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
  QByteArray w = "RIFF" + le32(36 + data.size()) + "WAVEfmt " + le32(16);
  const uint16_t fmt[] = {1, 2};
  w += QByteArray(reinterpret_cast<const char*>(fmt), 4) + le32(44100) + le32(44100 * 4);
  const uint16_t align[] = {4, 16};
  w += QByteArray(reinterpret_cast<const char*>(align), 4) + "data" + le32(data.size()) + data;
  return w;
}

}  // namespace

TEST(DecodeLibrary, OpeningFailsWithTheReasonUntilTheLibraryIsFoundThenItStaysLoaded) {
  QTemporaryDir work;
  std::vector<int16_t> samples(2000 * 2);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i * 7 - 9000);
  const QString song = work.filePath("song.wav");
  {
    QFile f(song);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Wave(samples));
  }

  const QDir empty(work.filePath("empty"));
  const QDir junk(work.filePath("junk"));
  const QDir foreign(work.filePath("foreign"));
  for (const QDir& d : {empty, junk, foreign}) ASSERT_TRUE(QDir().mkpath(d.path()));
  {
    QFile f(junk.filePath(TDecodeLibrary::kLibraryName));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a library");
  }
  // A real library of ours, but not this one: it lacks the entry point.
  ASSERT_TRUE(QFile::copy(QDir(testenv::ProgramDir()).filePath("libpavona.so"),
                          foreign.filePath(TDecodeLibrary::kLibraryName)));

  struct Case {
    QDir dir;
    const char* detail;  // what the reason says beyond the library's name
  };
  for (const Case& c :
       {Case{empty, "No such file"}, Case{junk, "too short"}, Case{foreign, "lacks TavirelDecodeModule"}}) {
    SCOPED_TRACE(c.dir.path().toStdString());
    TDecodeLibrary::SetProgramDir(c.dir.path().toStdString());
    std::string error;
    EXPECT_EQ(TFileStream::Open(song.toStdString(), &error), nullptr);
    EXPECT_EQ(error.rfind(song.toStdString() + ": ", 0), 0u) << error;
    EXPECT_NE(error.find("libtavirel_decode.so を読み込めません"), std::string::npos) << error;
    EXPECT_NE(error.find(c.detail), std::string::npos) << error;
    EXPECT_EQ(TDecodeLibrary::Api(), nullptr);
  }

  // Found: the file plays sample for sample (no conversion at 44,100 Hz stereo).
  TDecodeLibrary::SetProgramDir(testenv::ProgramDir().toStdString());
  std::string error;
  auto stream = TFileStream::Open(song.toStdString(), &error);
  ASSERT_NE(stream, nullptr) << error;
  EXPECT_EQ(stream->Length(), int64_t(samples.size() * 2));
  std::vector<int16_t> heard(samples.size() + 64);
  EXPECT_EQ(stream->ReadFrames(heard.data(), heard.size() / 2), samples.size() / 2);
  heard.resize(samples.size());
  EXPECT_EQ(heard, samples);
  EXPECT_TRUE(stream->Ended());

  // Loaded for good: a later change of folder does not unload it under the open stream.
  TDecodeLibrary::SetProgramDir(empty.path().toStdString());
  EXPECT_NE(TFileStream::Open(song.toStdString(), &error), nullptr) << error;
  stream->SetPosition(4 * 1000);
  EXPECT_EQ(stream->ReadFrames(heard.data(), 1), 1u);
  EXPECT_EQ(heard[0], samples[2000]);
}
