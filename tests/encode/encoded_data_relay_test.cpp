/*
 * Checks the path of an encoded block through TEncodedDataRelay: each non-empty block goes to an
 * optional save file and a copy is posted to a TSinkPort, whether it arrives through EncodeProc or
 * ACMEncoding. RecordingPort keeps what was posted, and CountingSink totals what
 * TMasterSignalRouter hands to an attached encoder input or wave log.
 */
#include "encode/encoded_data_relay.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <vector>

#include "encode/master_signal_router.h"

namespace {

struct RecordingPort : TSinkPort {
  std::vector<std::pair<uint32_t, QByteArray>> posted;
  void Post(uint32_t message, QByteArray block) override { posted.emplace_back(message, std::move(block)); }
};

struct CountingSink : TPcmSink {
  size_t bytes = 0;
  void WritePcm(const void*, size_t n) override { bytes += n; }
};

}  // namespace

TEST(EncodedDataRelay, SavesThenPostsACopyOfEveryNonEmptyBlock) {
  RecordingPort port;
  QBuffer file;
  file.open(QIODevice::WriteOnly);
  TEncodedDataRelay relay(&port);
  relay.SetSaveFile(&file);
  char buffer[] = "abcdef";
  relay.EncodeProc(buffer, 3);
  buffer[0] = 'X';  // the encoder reuses its buffer at once
  relay.ACMEncoding(nullptr, buffer + 3, 3);
  // Zero and negative lengths are neither saved nor posted, so only three blocks are counted
  // below.
  relay.EncodeProc(buffer, 0);
  relay.EncodeProc(buffer, -1);
  relay.SetSaveFile(nullptr);
  relay.EncodeProc("gh", 2);  // after the file is closed: only the server gets it

  ASSERT_EQ(port.posted.size(), 3u);
  EXPECT_EQ(port.posted[0].first, SinkMessage::EncodedData);
  EXPECT_EQ(port.posted[0].second, "abc");
  EXPECT_EQ(port.posted[1].second, "def");
  EXPECT_EQ(port.posted[2].second, "gh");
  EXPECT_EQ(file.data(), "abcdef");
  EXPECT_TRUE(relay.SaveError().isEmpty());
}

TEST(EncodedDataRelay, AFailedSaveIsRememberedAndTheStreamGoesOn) {
  RecordingPort port;
  QBuffer readOnly;
  readOnly.open(QIODevice::ReadOnly);
  TEncodedDataRelay relay(&port);
  relay.SetSaveFile(&readOnly);
  // Writing to a read-only buffer fails; the error is kept for SaveError while the block is still
  // posted.
  relay.EncodeProc("abc", 3);
  relay.SetSaveFile(nullptr);
  EXPECT_FALSE(relay.SaveError().isEmpty());
  EXPECT_EQ(port.posted.size(), 1u);
}

TEST(MasterSignalRouter, FeedsWhatIsAttachedAndNothingAfterDetach) {
  TMasterSignalRouter router;
  CountingSink encoder, wave;
  const char block[8] = {};
  // Traced totals: 8 bytes before anything is attached go nowhere, 8 go to both sinks, 4 to the
  // encoder only and 8 after detach to neither, giving 12 and 8.
  router.WritePcm(block, 8);
  router.SetEncoderInput(&encoder);
  router.SetWaveLog(&wave);
  router.WritePcm(block, 8);
  router.SetWaveLog(nullptr);
  router.WritePcm(block, 4);
  router.SetEncoderInput(nullptr);
  router.WritePcm(block, 8);
  EXPECT_EQ(encoder.bytes, 12u);
  EXPECT_EQ(wave.bytes, 8u);
}
