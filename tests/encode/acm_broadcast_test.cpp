// A broadcast in ACM mode: the start's checks and announced format, the
// master signal reaching the encoder while on air, and the flush at the end.

#include "encode/acm_broadcast.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <mutex>

#include "encode/acm_enc.h"
#include "encode/master_signal_router.h"
#include "support/test_env.h"

namespace {

// Looks up a profile by its displayed name and returns its row, or -1 when no profile has that
// name; rows run from 0 to ProfileCount() - 1.
int Named(const TACMEnc& acm, const QString& name) {
  for (int i = 0; i < acm.ProfileCount(); ++i)
    if (acm.GetProfileName(i) == name) return i;
  return -1;
}

TEST(ACMBroadcast, SetupRefusesWithoutEncoderOrSelectionAndAnnouncesTheProfile) {
  TStreamFormat format;
  int rate = 0;
  QString key;
  // Setup refuses both a null encoder and one whose library did not load from an empty folder, and
  // sets the same message key each time.
  EXPECT_FALSE(TACMBroadcast::Setup(nullptr, 0, &format, &rate, &key));
  EXPECT_EQ(key, "MSG_NOTFOUNDACM");
  QTemporaryDir empty;
  TACMEnc missing(empty.path());
  key.clear();
  EXPECT_FALSE(TACMBroadcast::Setup(&missing, 0, &format, &rate, &key));
  EXPECT_EQ(key, "MSG_NOTFOUNDACM");

  TACMEnc acm(testenv::ProgramDir());
  ASSERT_TRUE(acm.Loaded()) << acm.LoadError().toStdString();
  // Rows just outside the list, -1 and ProfileCount(), are refused with a different key from the
  // one for a missing library.
  for (int row : {-1, acm.ProfileCount()}) {
    key.clear();
    EXPECT_FALSE(TACMBroadcast::Setup(&acm, row, &format, &rate, &key)) << row;
    EXPECT_EQ(key, "MSG_ACMNOTSELECT");
  }
  const int row = Named(acm, "56 kBit/s, 22,050 Hz, Mono");
  ASSERT_GE(row, 0);
  // A valid row fills the announced format from that profile and copies the profile into
  // DestinationProfile, which is compared byte for byte below.
  ASSERT_TRUE(TACMBroadcast::Setup(&acm, row, &format, &rate, &key));
  EXPECT_EQ(format.ContentType, "audio/mpeg");
  EXPECT_EQ(format.SampleRate, "22050");
  EXPECT_EQ(format.Bitrate, "56");
  EXPECT_EQ(format.Channels, "1");
  EXPECT_EQ(rate, 22050);
  EXPECT_EQ(acm.DestinationProfile.Bytes, acm.GetProfile(row).Bytes);
}

TEST(ACMBroadcast, MasterSignalReachesTheEncoderOnlyWhileOnAir) {
  TACMEnc acm(testenv::ProgramDir());
  ASSERT_TRUE(acm.Loaded()) << acm.LoadError().toStdString();
  std::mutex lock;
  QByteArray mp3;
  acm.OnEncoding = [&](void*, const void* buffer, int32_t bytes) {
    std::lock_guard<std::mutex> g(lock);
    mp3.append(static_cast<const char*>(buffer), bytes);
  };
  TMasterSignalRouter router;
  // 17640 bytes are 4410 stereo 16-bit frames, 0.1 s at 44.1 kHz, so twenty writes feed 2 s.
  QByteArray block(17640, Qt::Uninitialized);
  auto* s = reinterpret_cast<int16_t*>(block.data());
  for (int i = 0; i < 4410; ++i) s[2 * i] = s[2 * i + 1] = static_cast<int16_t>(9000 * std::sin(i * 0.1));

  // The library refuses the pair: nothing is routed.
  TAcmProfile broken = acm.GetProfile(0);
  broken.Bytes[4] = 7;  // sample rate 48007
  acm.DestinationProfile = broken;
  // Start fails when the library refuses the destination profile, and the encoder is left not
  // encoding.
  EXPECT_FALSE(TACMBroadcast::Start(&acm, &router));
  EXPECT_FALSE(acm.IsEncoding());

  TStreamFormat format;
  int rate = 0;
  QString key;
  ASSERT_TRUE(TACMBroadcast::Setup(&acm, Named(acm, "128 kBit/s, 44,100 Hz, Stereo"), &format, &rate, &key));
  ASSERT_TRUE(TACMBroadcast::Start(&acm, &router));
  EXPECT_TRUE(acm.IsEncoding());
  for (int i = 0; i < 20; ++i) router.WritePcm(block.constData(), block.size());  // 2 s
  TACMBroadcast::Stop(&acm, &router);
  EXPECT_FALSE(acm.IsEncoding());
  const qsizetype onAir = mp3.size();
  // About 2 s at 16,000 bytes per second, all of it delivered by the stop.
  EXPECT_NEAR(onAir / 16000.0, 2.0, 0.1);
  // After Stop the router no longer feeds the encoder, so this block adds nothing to mp3.
  router.WritePcm(block.constData(), block.size());
  TACMBroadcast::Stop(&acm, &router);  // a second stop does nothing
  EXPECT_EQ(mp3.size(), onAir);
}

}  // namespace
