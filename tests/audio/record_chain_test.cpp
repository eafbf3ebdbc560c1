// The processing chain, block by block: gains, mutes, limiter, gate, the sum of
// the four sources, rounding, the messages to the sink and the encoder feed.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

#include "audio/chain_gains.h"
#include "audio/engine/mixer.h"
#include "audio/engine/push_stream.h"
#include "audio/record_chain.h"
#include "audio/sample_math.h"
#include "encode/pcm_sink.h"
#include "encode/sink_port.h"

namespace {

using Block = std::vector<int16_t>;

// Collects every (message, payload) pair the chain posts, in order, so tests can check both the
// sequence and the contents.
struct RecordingSink : TSinkPort {
  std::vector<std::pair<uint32_t, QByteArray>> posted;
  void Post(uint32_t message, QByteArray block) override { posted.emplace_back(message, std::move(block)); }
  // Returns the payload of the latest post with this message, read as 16-bit samples with the byte
  // count halved. A message never posted gives an empty block, which no real block equals.
  Block Last(uint32_t message) const {
    for (auto it = posted.rbegin(); it != posted.rend(); ++it)
      if (it->first == message)
        return Block(reinterpret_cast<const int16_t*>(it->second.constData()),
                     reinterpret_cast<const int16_t*>(it->second.constData()) + it->second.size() / 2);
    return {};
  }
};

// Stands in for the monitor playback, the encoder and the wave file. It appends every sample
// written, so a test sees all blocks joined.
struct RecordingPcm : TPcmSink {
  Block written;
  void WritePcm(const void* data, size_t bytes) override {
    auto* p = static_cast<const int16_t*>(data);
    written.insert(written.end(), p, p + bytes / 2);
  }
};

// A chain with real mixers fed by push streams, as at start-up.
struct Rig {
  TChainControls controls;
  // A high-pass with its cutoff, 60 Hz, given as a fraction of 44.1 kHz. The constructor readies
  // it, and SpeedSubsonic decides whether the chain applies it.
  TIIRCascader subsonic{TIIRFilterType::iftHPF, 60.0 / 44100.0, 6};
  // A low-pass built with cutoff −1.0 and not readied here. The filter test gives it a cutoff with
  // SetFc1 and readies it, and it only takes effect after SetTag(1).
  TIIRCascader lowpass{TIIRFilterType::iftLPF, -1.0, 4};
  std::shared_ptr<TPushStream> internal = std::make_shared<TPushStream>(44100, 2);
  std::shared_ptr<TPushStream> call = std::make_shared<TPushStream>(44100, 2);
  std::shared_ptr<TPushStream> vmix = std::make_shared<TPushStream>(44100, 2);
  std::shared_ptr<TPushStream> pad = std::make_shared<TPushStream>(44100, 2);
  TMixer mixInternal, mixCall, mixVMix, mixPads;
  RecordingPcm playback;
  RecordingSink sink;
  // The constructor gives each mixer one push stream. A stream with nothing put into it
  // contributes zeros, so tests fill only the sources they need.
  TRecordChain chain{controls, subsonic, lowpass, {&mixInternal, &mixCall, &mixVMix, &playback, &mixPads}};

  Rig() {
    subsonic.Ready();
    mixInternal.AddChannel(internal);
    mixCall.AddChannel(call);
    mixVMix.AddChannel(vmix);
    mixPads.AddChannel(pad);
    chain.SetSink(&sink);
    chain.SetMeterBatchBytes(1);  // every block reaches the sink at once
  }
  // Feeds one capture block, sized in bytes at two per sample, and returns the master as posted
  // under MeterCopy. This relies on the batch size of 1 set above; with a larger batch nothing may
  // be posted yet.
  Block Run(const Block& live) {
    chain.RecordProc(live.data(), live.size() * 2);
    return sink.Last(SinkMessage::MeterCopy);
  }
};

// Clamps to the 16-bit range, so large steps stick at −32768 or 32767 instead of wrapping.
Block Ramp(size_t samples, int from, int step) {
  Block b(samples);
  for (size_t i = 0; i < samples; ++i) b[i] = static_cast<int16_t>(std::clamp(from + int(i) * step, -32768, 32767));
  return b;
}

}  // namespace

TEST(RecordChain, DefaultControlsPassTheLiveSignalSampleForSample) {
  Rig rig;
  // 8,820 samples (17,640 bytes) from −32768 in steps of 7 reach 28,965, so every value is
  // distinct and none is clamped. Any change of gain or rounding would show.
  const Block live = Ramp(17640 / 2, -32768, 7);
  EXPECT_EQ(rig.Run(live), live);
  EXPECT_EQ(rig.sink.Last(SinkMessage::LiveMeter), live);
}

TEST(RecordChain, GainsMutesLimiterAndGate) {
  // MasterVolumeTrack −3000 is a gain of 10^(3000/2000) ≈ 31.62, so 1000 gives 31623, 1 gives 32
  // and 2000 clamps to 32767. TrackLimitter 60 sets a ceiling of 32767·10^(−60/200) ≈ 16422.
  // VolumeLive −500 is ×0.5, so 1, 5 and −1 become 0.5, 2.5 and −0.5 and round to the even 0, 2
  // and 0. PreScrollBar −6 is +6 dB, ×1.995.
  struct Case {
    const char* name;
    std::function<void(TChainSettings&)> set;
    Block live;
    Block master;
  } cases[] = {
      {"master mute silences the master", [](auto& s) { s.SpeedMasterMute = true; }, {1000, -1000, 5, 7},
       {0, 0, 0, 0}},
      {"live mute", [](auto& s) { s.SpeedLiveMute = true; }, {1000, -1000, 5, 7}, {0, 0, 0, 0}},
      {"+30 dB master sticks at the rails", [](auto& s) { s.MasterVolumeTrack = -3000; },
       {2000, -2000, 1000, -1000, 1, -1}, {32767, -32768, 31623, -31623, 32, -32}},
      {"limiter at 0 only lifts -32768", [](auto& s) { s.CheckLimitter = true; s.TrackLimitter = 0; },
       {-32768, 32767, -32767, 0}, {-32767, 32767, -32767, 0}},
      {"limiter at -6 dB", [](auto& s) { s.CheckLimitter = true; s.TrackLimitter = 60; },
       {30000, -30000, 16000, -100}, {16422, -16422, 16000, -100}},
      {"gate at 800 silences a block within +-3", [](auto& s) { s.CheckGate = true; },
       {3, -3, 2, 0, -1, 3}, {0, 0, 0, 0, 0, 0}},
      {"gate passes a block with one 4 whole", [](auto& s) { s.CheckGate = true; }, {3, -3, 4, 0, -1, 3},
       {3, -3, 4, 0, -1, 3}},
      {"gate opens on -4 too", [](auto& s) { s.CheckGate = true; }, {1, -4, 0, 0}, {1, -4, 0, 0}},
      {"half volume rounds ties to even", [](auto& s) { s.VolumeLive = -500; }, {1, 3, 5, -1, -3, 7},
       {0, 2, 2, 0, -2, 4}},
      {"preamp +6 dB", [](auto& s) { s.PreScrollBar = -6; }, {1000, -1000, 20000, 0}, {1995, -1995, 32767, 0}},
  };
  // The gate cases show it works on whole blocks: when no sample reaches 4 in magnitude the block
  // is zeroed, and a single 4 or −4 lets every sample through unchanged.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    TChainSettings s;
    c.set(s);
    rig.controls.Assign(s);
    // A fresh Rig per case keeps whatever state the chain or its filters hold from carrying into
    // the next case.
    EXPECT_EQ(rig.Run(c.live), c.master);
  }
}

TEST(RecordChain, MasterMuteKeepsTheSourceMetersAlive) {
  Rig rig;
  TChainSettings s;
  s.SpeedMasterMute = true;
  rig.controls.Assign(s);
  const Block call{100, -200, 300, -400};
  // The call source gets data while the master is muted. The SkypeMeter post still carries it
  // unscaled, and LiveMeter carries the live block, so the mute acts on the master alone.
  rig.call->PutData(call.data(), call.size() * 2);
  const Block live{10, 20, 30, 40};
  EXPECT_EQ(rig.Run(live), Block(4, 0));
  EXPECT_EQ(rig.sink.Last(SinkMessage::LiveMeter), live);
  EXPECT_EQ(rig.sink.Last(SinkMessage::SkypeMeter), call);
}

TEST(RecordChain, FourSourcesAreSummedInOrderWithTheirOwnGains) {
  Rig rig;
  TChainSettings s;
  s.VolumeLive = -900;        // E = 0.9
  s.VolumePlayer = -700;      // K = 0.7 × 10^(3/20)
  s.IntlPreScrollBar = -3;
  s.VolumeSkype = -300;       // C = 0.3 × 10^(-50/200)
  s.ScrollDest = 50;
  s.VolumeVMix = -1000;       // V = 1.0 × 10^(100/200)
  s.ScrollVMix = -100;
  s.MasterVolumeTrack = 120;  // u = 10^(-120/2000)
  rig.controls.Assign(s);
  const Block live = Ramp(400, -20000, 97), internal = Ramp(400, 15000, -71), call = Ramp(400, -3000, 31),
              vmix = Ramp(400, 9000, -45);
  rig.internal->PutData(internal.data(), 800);
  rig.call->PutData(call.data(), 800);
  rig.vmix->PutData(vmix.data(), 800);
  const Block master = rig.Run(live);
  // The expected sample is summed in double in the order live, internal, call, vMix and rounded
  // once by RoundToSample. The comparison is exact, so the chain must match that order and single
  // rounding.
  const double E = 0.9, K = 0.7 * std::pow(10, 3 / 20.0), C = 0.3 * std::pow(10, -50 / 200.0),
               V = std::pow(10, 100 / 200.0), u = std::pow(10, -120 / 2000.0);
  ASSERT_EQ(master.size(), live.size());
  for (size_t i = 0; i < live.size(); ++i)
    ASSERT_EQ(master[i], RoundToSample((live[i] * E + internal[i] * K + call[i] * C + vmix[i] * V) * u)) << i;
}

// A pad is on air at its own level: no source volume or mute takes it out,
// the master volume and mute do, and the monitor never plays it.
TEST(RecordChain, PadsJoinTheMasterAtTheirOwnLevel) {
  // Live is 200 on every sample and the pad alternates ±1000, so "as it is" gives 200+1000 and
  // 200−1000. With every source muted only the pad is left, and MasterVolumeTrack 602 is
  // ×10^(−602/2000) ≈ 0.5, giving 600 and −400.
  struct Case {
    const char* name;
    std::function<void(TChainSettings&)> set;
    Block master;
  } cases[] = {
      {"as it is", [](auto&) {}, {1200, -800, 1200, -800}},
      {"every source muted", [](auto& s) { s.SpeedLiveMute = s.SpeedInternalMute = s.SpeedSkypeMute = s.SpeedVMixMute = true; },
       {1000, -1000, 1000, -1000}},
      {"master -6 dB", [](auto& s) { s.MasterVolumeTrack = 602; }, {600, -400, 600, -400}},
      {"master mute", [](auto& s) { s.SpeedMasterMute = true; }, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    TChainSettings s;
    // InternalPlaying makes the monitor write. The internal stream is empty, so it writes zeros,
    // and the pad never reaches it.
    s.InternalPlaying = true;
    c.set(s);
    rig.controls.Assign(s);
    const Block pad{1000, -1000, 1000, -1000};
    rig.pad->PutData(pad.data(), 8);
    EXPECT_EQ(rig.Run(Block(4, 200)), c.master);
    EXPECT_EQ(rig.playback.written, Block(4, 0));
  }
}

TEST(RecordChain, SourceMutesAndAMixerThatDeliversTooLittle) {
  Rig rig;
  TChainSettings s;
  s.VolumePlayer = s.VolumeSkype = s.VolumeVMix = -1000;
  s.SpeedSkypeMute = true;
  s.SpeedInternalMute = true;
  rig.controls.Assign(s);
  const Block loud(8, 1000);
  rig.internal->PutData(loud.data(), 16);
  rig.call->PutData(loud.data(), 16);
  // 4 bytes are one stereo frame, so vMix gives 1000, 1000 and then zeros. Internal and call are
  // muted and live is silent, so only that frame shows.
  rig.vmix->PutData(loud.data(), 4);  // only one frame: the rest is silence
  EXPECT_EQ(rig.Run(Block(8, 0)), (Block{1000, 1000, 0, 0, 0, 0, 0, 0}));
}

TEST(RecordChain, MonitorFollowsTheInternalPlayerOnly) {
  // The internal stream carries 1000. InternalVolume 0 gives 500 and −2000 gives 50, a tenth of
  // that, while −5000 and below give 0. A stopped player writes nothing to playback at all.
  struct Case {
    int internalVolume;
    bool playing;
    bool written;
    int expected;
  } cases[] = {{0, true, true, 500}, {-2000, true, true, 50}, {-5000, true, true, 0},
               {-5001, true, true, 0}, {0, false, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.internalVolume);
    Rig rig;
    TChainSettings s;
    s.InternalVolume = c.internalVolume;
    s.InternalPlaying = c.playing;
    s.SpeedPlayerMute = true;  // the monitor ignores the mutes
    rig.controls.Assign(s);
    const Block internal(4, 1000);
    rig.internal->PutData(internal.data(), 8);
    rig.Run(Block(4, 0));
    if (!c.written) {
      EXPECT_TRUE(rig.playback.written.empty());
      continue;
    }
    EXPECT_EQ(rig.playback.written, Block(4, c.expected));
  }
  // Stopped player: its mixer still reaches the master signal.
  Rig rig;
  const Block internal(4, 1000);
  rig.internal->PutData(internal.data(), 8);
  // With default settings, 1000 from the internal stream reaches the master as 500.
  EXPECT_EQ(rig.Run(Block(4, 0)), Block(4, 500));
  EXPECT_TRUE(rig.playback.written.empty());
}

TEST(RecordChain, MessagesPerBlockInOrderAndTheWizardChoice) {
  // The first RecordingData sample shows which signal the wizard gets. 11 is the internal stream
  // as it arrives, even though that source is muted, and 22 is the live input. 44 is the master:
  // live 22 doubled by MasterVolumeTrack −602, with the internal source muted.
  struct Case {
    bool wizard, player, live;
    int expectFirst;  // first sample of the 0x8040 copy, -1 when none is sent
  } cases[] = {{false, false, false, -1}, {true, true, false, 11}, {true, false, true, 22}, {true, false, false, 44}};
  for (const auto& c : cases) {
    Rig rig;
    TChainSettings s;
    s.WizardExists = c.wizard;
    s.RadioLisaPlayer = c.player;
    s.RadioLisaLive = c.live;
    s.VolumePlayer = -1000;
    s.SpeedPlayerMute = true;
    s.MasterVolumeTrack = -602;  // ×2 on the master
    rig.controls.Assign(s);
    const Block internal(4, 11);
    rig.internal->PutData(internal.data(), 8);
    rig.Run(Block(4, 22));
    std::vector<uint32_t> order;
    for (const auto& [m, b] : rig.sink.posted) order.push_back(m);
    std::vector<uint32_t> expected{SinkMessage::LiveMeter, SinkMessage::SkypeMeter, SinkMessage::VMixMeter,
                                   SinkMessage::MeterCopy};
    if (c.wizard) expected.push_back(SinkMessage::RecordingData);
    expected.push_back(SinkMessage::SyncCountdown);
    EXPECT_EQ(order, expected);
    // The closing SyncCountdown post has an empty payload. SyncCounter is 1 after the single
    // block.
    EXPECT_TRUE(rig.sink.posted.back().second.isEmpty());
    if (c.wizard) EXPECT_EQ(rig.sink.Last(SinkMessage::RecordingData)[0], c.expectFirst);
    EXPECT_EQ(rig.chain.SyncCounter().load(), 1);
  }
}

// Short capture blocks: the encoder gets each one at once, the views get
// 100 ms batches, and only the views that exist get anything.
TEST(RecordChain, ViewCopiesComeInBatchesForTheViewsThatExist) {
  constexpr size_t kBlockSamples = 882 * 2;  // 20 ms
  struct Case {
    const char* name;
    bool views, internalShowing, wizard;
    std::vector<uint32_t> expected;  // messages after five blocks
  } cases[] = {
      {"window with the Internal page", true, true, false,
       {SinkMessage::LiveMeter, SinkMessage::SkypeMeter, SinkMessage::VMixMeter, SinkMessage::MeterCopy,
        SinkMessage::SyncCountdown}},
      {"window, Internal page hidden", true, false, false, {SinkMessage::MeterCopy, SinkMessage::SyncCountdown}},
      {"no window", false, true, false, {}},
      {"no window, wizard open", false, false, true, {SinkMessage::RecordingData, SinkMessage::SyncCountdown}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    // Replaces the Rig's 1-byte batch. Five 20 ms blocks of 3,528 bytes make 17,640 bytes, and the
    // fifth block completes the first batch.
    rig.chain.SetMeterBatchBytes(TRecordChain::kMeterBatchBytes);
    std::atomic<bool> internalShowing{c.internalShowing};
    // With the Internal page hidden, the three source meter posts are left out of the batch, as
    // the second case shows.
    rig.chain.UseInternalShowing(internalShowing);
    rig.chain.SetMeterViews(c.views);
    TChainSettings s;
    s.WizardExists = c.wizard;
    rig.controls.Assign(s);
    auto encoder = std::make_shared<RecordingPcm>();
    rig.chain.SetOnAirSinks(encoder, nullptr);
    Block all;
    for (int i = 0; i < 5; ++i) {
      const Block live = Ramp(kBlockSamples, -20000 + i * 3000, 3);
      rig.chain.RecordProc(live.data(), live.size() * 2);
      all.insert(all.end(), live.begin(), live.end());
      EXPECT_EQ(encoder->written, all) << "block " << i;  // no waiting for a batch
      if (i < 4) EXPECT_TRUE(rig.sink.posted.empty()) << "block " << i;
    }
    std::vector<uint32_t> order;
    for (const auto& [m, b] : rig.sink.posted) {
      order.push_back(m);
      if (m == SinkMessage::MeterCopy || m == SinkMessage::RecordingData)
        EXPECT_EQ(Block(reinterpret_cast<const int16_t*>(b.constData()),
                        reinterpret_cast<const int16_t*>(b.constData()) + b.size() / 2),
                  all);
    }
    EXPECT_EQ(order, c.expected);
    // SyncCounter rises only when something is posted: it is 1 for a batch and 0 with no views and
    // no wizard.
    EXPECT_EQ(rig.chain.SyncCounter().load(), c.expected.empty() ? 0 : 1);
  }
}

TEST(RecordChain, EncoderAndWaveFileOnlyWhileOnAirAndNothingAfterExit) {
  Rig rig;
  auto encoder = std::make_shared<RecordingPcm>();
  auto wave = std::make_shared<RecordingPcm>();
  const Block live{1, 2, 3, 4};
  // No on-air sinks are set yet, so this block reaches neither the encoder nor the wave file. That
  // is why both later hold exactly one block.
  rig.Run(live);
  rig.chain.SetOnAirSinks(encoder, wave);
  rig.Run(live);
  EXPECT_EQ(encoder->written, live);
  EXPECT_EQ(wave->written, live);
  rig.chain.ClearOnAirSinks();
  rig.Run(live);
  // After ClearOnAirSinks the encoder still holds only its first four samples.
  EXPECT_EQ(encoder->written.size(), 4u);

  rig.chain.SetOnAirSinks(encoder, wave);
  rig.chain.SetStreamEndSign();
  const size_t posted = rig.sink.posted.size();
  // After SetStreamEndSign the chain posts nothing and writes nothing, even with the sinks set
  // again. SyncCounter stays at 3, the count from the three earlier Runs.
  for (int i = 0; i < 3; ++i) rig.chain.RecordProc(live.data(), 8);
  EXPECT_EQ(rig.sink.posted.size(), posted);
  EXPECT_EQ(encoder->written.size(), 4u);
  EXPECT_EQ(rig.chain.SyncCounter().load(), 3);
}

TEST(RecordChain, SubsonicOnLiveAndArmedLowPassOnMaster) {
  Rig rig;
  // 400 samples of constant 8000, a DC signal that the high-pass lowers and the low-pass keeps, as
  // the checks below show.
  const Block dc(400, 8000);
  EXPECT_EQ(rig.Run(dc), dc);  // both filters off
  TChainSettings s;
  s.SpeedSubsonic = true;
  rig.controls.Assign(s);
  Block out = rig.Run(dc);
  EXPECT_EQ(out[0], 0);  // a fresh cascade starts with two silent frames
  EXPECT_LT(out.back(), 8000);

  Rig armed;
  armed.lowpass.SetFc1(8481.0 / 44100.0);
  armed.lowpass.Ready();
  EXPECT_EQ(armed.Run(dc), dc);  // ready but not armed
  armed.lowpass.SetTag(1);
  out = armed.Run(dc);
  EXPECT_EQ(out[0], 0);
  EXPECT_NEAR(out.back(), 8000, 2);  // DC passes the low-pass
}
