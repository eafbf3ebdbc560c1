// A save file that hits the file size limit (EFBIG, as a full disk would give
// ENOSPC): the error handler hears of it once, at the block that failed; the
// file keeps what was written before and stays readable; the stream goes on.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <vector>

#include "encode/encoded_data_relay.h"
#include "encode/wave_log.h"

namespace {

uint32_t Le32(const QByteArray& b, int at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
  return v;
}

// Files this process writes may not grow past `bytes` while it lives.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    FOldSignal = std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
    getrlimit(RLIMIT_FSIZE, &FOld);
    rlimit limit = FOld;
    limit.rlim_cur = bytes;
    Ok = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &FOld);
    std::signal(SIGXFSZ, FOldSignal);
  }
  bool Ok = false;

 private:
  rlimit FOld{};
  void (*FOldSignal)(int) = nullptr;
};

struct RecordingPort : TSinkPort {
  size_t blocks = 0;
  void Post(uint32_t, QByteArray) override { ++blocks; }
};

QByteArray Pattern(int bytes, int seed) {
  QByteArray b(bytes, '\0');
  for (int i = 0; i < bytes; ++i) b[i] = static_cast<char>((i * 7 + seed) & 0xFF);
  return b;
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(SaveFailure, WaveFileStopsAtTheLimitAndStaysValid) {
  QTemporaryDir dir;
  const QString path = dir.filePath("rec.wav");
  TWaveLog wave;
  std::vector<QString> reported;
  wave.SetErrorHandler([&](const QString& e) { reported.push_back(e); });
  ASSERT_TRUE(wave.Create(path));
  QByteArray sent;
  {
    // Blocks of an odd number of frames and a limit inside one: the last
    // block is cut short, in the middle of a frame.
    const FileSizeLimit limit(44 + 3 * 4410 * 4 + 6);
    ASSERT_TRUE(limit.Ok);
    for (int i = 0; i < 10; ++i) {
      const QByteArray block = Pattern(4410 * 4, i);
      wave.WritePcm(block.constData(), static_cast<size_t>(block.size()));
      sent += block;
    }
  }
  wave.Finish();
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], QStringLiteral("ファイルが大きすぎます"));
  EXPECT_EQ(wave.ErrorText(), reported[0]);
  EXPECT_FALSE(wave.IsOpen());

  const QByteArray all = ReadAll(path);
  const qsizetype data = all.size() - 44;
  EXPECT_EQ(data, 3 * 4410 * 4 + 4) << "whole frames up to the limit";
  EXPECT_EQ(Le32(all, 40), static_cast<uint32_t>(data));
  EXPECT_EQ(Le32(all, 4), static_cast<uint32_t>(36 + data));
  EXPECT_EQ(all.mid(44), sent.left(data));
}

TEST(SaveFailure, EncodedFileStopsAtTheLimitAndTheStreamGoesOn) {
  QTemporaryDir dir;
  QFile file(dir.filePath("rec.mp3"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  RecordingPort port;
  TEncodedDataRelay relay(&port);
  relay.SetSaveFile(&file);
  std::vector<QString> reported;
  relay.SetSaveErrorHandler([&](const QString& e) { reported.push_back(e); });
  QByteArray sent;
  {
    const FileSizeLimit limit(1000);
    ASSERT_TRUE(limit.Ok);
    for (int i = 0; i < 8; ++i) {
      const QByteArray block = Pattern(417, i);
      relay.EncodeProc(block.constData(), static_cast<int32_t>(block.size()));
      sent += block;
    }
  }
  relay.SetSaveFile(nullptr);
  file.close();
  EXPECT_EQ(port.blocks, 8u) << "every block still goes to the server";
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], QStringLiteral("ファイルが大きすぎます"));
  EXPECT_EQ(relay.SaveError(), reported[0]);
  EXPECT_EQ(ReadAll(file.fileName()), sent.left(1000));
}
