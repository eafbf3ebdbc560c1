// The ACM stand-in: the formats its codec offers, format suggestion, and
// conversion streams that honour the sizes they report.

#include "platform/acm/acm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/acm/format_catalog.h"

namespace {

WAVEFORMATEX Pcm(uint16_t channels, uint32_t rate, uint16_t bits = 16) {
  return TFormatCatalog::MakePcm(channels, rate, bits);
}

struct Enumerated {
  std::vector<std::vector<uint8_t>> records;
  std::vector<std::string> names;
  int stopAfter = -1;
};

// Enumeration callback that copies each record, header plus its cbSize extra bytes, and returns
// nonzero to continue; with stopAfter 3, the third call sees names.size() == 3, returns 0 and ends
// the enumeration.
int Collect(HACMDRIVERID, ACMFORMATDETAILSA* d, uintptr_t instance, uint32_t) {
  auto* e = reinterpret_cast<Enumerated*>(instance);
  const auto* bytes = reinterpret_cast<const uint8_t*>(d->pwfx);
  e->records.emplace_back(bytes, bytes + sizeof(WAVEFORMATEX) + d->pwfx->cbSize);
  e->names.emplace_back(d->szFormat);
  return e->stopAfter < 0 || static_cast<int>(e->names.size()) < e->stopAfter;
}

// The zero-filled buffer holds the requested tag, which acmFormatEnumA reads when
// ACM_FORMATENUMF_WFORMATTAG is set; cbwfx tells it how many bytes each record may take.
MMRESULT Enumerate(Enumerated& e, uint16_t tag, uint32_t flags, uint32_t bufferSize = 32) {
  std::vector<uint8_t> buffer(bufferSize, 0);
  ACMFORMATDETAILSA d{};
  d.cbStruct = sizeof d;
  d.pwfx = reinterpret_cast<WAVEFORMATEX*>(buffer.data());
  d.pwfx->wFormatTag = tag;
  d.cbwfx = bufferSize;
  return acmFormatEnumA(nullptr, &d, Collect, reinterpret_cast<uintptr_t>(&e), flags);
}

TEST(AcmFormats, CodecOffersEveryLegalLayerIIIFormatAndNothingElse) {
  uint32_t maxSize = 0;
  // The largest record any driver format needs is the MP3 one, so the maximum size must equal
  // MPEGLAYER3WAVEFORMAT.
  ASSERT_EQ(acmMetrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, &maxSize), MMSYSERR_NOERROR);
  EXPECT_EQ(maxSize, sizeof(MPEGLAYER3WAVEFORMAT));

  Enumerated e;
  // The expected count works out as (42 + 42 + 24) × 2 = 216 records.
  ASSERT_EQ(Enumerate(e, WAVE_FORMAT_MPEGLAYER3, ACM_FORMATENUMF_WFORMATTAG), MMSYSERR_NOERROR);
  // MPEG-1: 3 rates x 14 bit rates, MPEG-2: 3 x 14, the 8-12 kHz rates: 3 x 8; mono and stereo.
  EXPECT_EQ(e.records.size(), (3u * 14 + 3 * 14 + 3 * 8) * 2);
  std::set<std::string> unique(e.names.begin(), e.names.end());
  // A duplicate name would make the set smaller than the list.
  EXPECT_EQ(unique.size(), e.names.size());
  for (const char* name : {"56 kBit/s, 22,050 Hz, Stereo", "320 kBit/s, 48,000 Hz, Stereo",
                           "8 kBit/s, 8,000 Hz, Mono", "160 kBit/s, 24,000 Hz, Mono"})
    EXPECT_EQ(unique.count(name), 1u) << name;
  // These pairs use a bit rate that is not in the offered list for that sample rate and channel
  // layout, so none may appear.
  for (const char* name : {"8 kBit/s, 44,100 Hz, Mono", "320 kBit/s, 22,050 Hz, Stereo", "80 kBit/s, 8,000 Hz, Mono"})
    EXPECT_EQ(unique.count(name), 0u) << name;

  // Every offered format really opens, from 16-bit PCM of its rate and channels.
  for (size_t i = 0; i < e.records.size(); ++i) {
    const auto* mp3 = reinterpret_cast<const MPEGLAYER3WAVEFORMAT*>(e.records[i].data());
    ASSERT_EQ(e.records[i].size(), sizeof(MPEGLAYER3WAVEFORMAT));
    // The byte rate must be a whole number of kbit/s: 125 bytes per second is 1 kbit/s, so 128
    // kbit/s gives 16,000 bytes/s.
    EXPECT_EQ(mp3->wfx.nAvgBytesPerSec / 125 * 125, mp3->wfx.nAvgBytesPerSec);
    const WAVEFORMATEX pcm = Pcm(mp3->wfx.nChannels, mp3->wfx.nSamplesPerSec);
    // ACM_STREAMOPENF_QUERY with a null handle only asks whether the conversion is possible; no
    // stream is created.
    EXPECT_EQ(acmStreamOpen(nullptr, nullptr, &pcm, &mp3->wfx, nullptr, 0, 0, ACM_STREAMOPENF_QUERY),
              MMSYSERR_NOERROR)
        << e.names[i];
  }
}

TEST(AcmFormats, EnumerationHonoursTagStopAndBufferSize) {
  Enumerated all;
  // Tag 0 without the tag flag enumerates every format the driver offers, so it must yield more
  // records than the PCM list alone.
  ASSERT_EQ(Enumerate(all, 0, 0), MMSYSERR_NOERROR);
  Enumerated pcm;
  ASSERT_EQ(Enumerate(pcm, WAVE_FORMAT_PCM, ACM_FORMATENUMF_WFORMATTAG), MMSYSERR_NOERROR);
  EXPECT_GT(pcm.records.size(), 0u);
  EXPECT_GT(all.records.size(), pcm.records.size());
  // The PCM list starts from its smallest format: the lowest rate, 8 bits, mono.
  EXPECT_EQ(pcm.names.front(), "8,000 Hz, 8 Bit, Mono");

  Enumerated stopped;
  stopped.stopAfter = 3;
  ASSERT_EQ(Enumerate(stopped, 0, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(stopped.records.size(), 3u);

  Enumerated small;
  // An 18-byte buffer holds a plain WAVEFORMATEX with no room for the MP3 extra bytes, so the call
  // fails before the callback ever runs.
  EXPECT_EQ(Enumerate(small, WAVE_FORMAT_MPEGLAYER3, ACM_FORMATENUMF_WFORMATTAG, 18), MMSYSERR_INVALPARAM);
  EXPECT_TRUE(small.records.empty());
  // The top flag bit belongs to no known flag, so it is refused.
  EXPECT_EQ(Enumerate(small, 0, 0x80000000u), MMSYSERR_INVALFLAG);
}

TEST(AcmFormats, SuggestionPairsPcmWithTheCodecFormat) {
  const MPEGLAYER3WAVEFORMAT mp3 = TFormatCatalog::MakeMp3(1, 22050, 56);
  // middle starts as a different PCM format, so a match afterwards proves the suggestion overwrote
  // it.
  WAVEFORMATEX middle = Pcm(2, 44100);
  // From MP3: 16-bit PCM at the MP3 format's own rate and channels.
  ASSERT_EQ(acmFormatSuggest(nullptr, &mp3.wfx, &middle, sizeof middle, ACM_FORMATSUGGESTF_WFORMATTAG),
            MMSYSERR_NOERROR);
  const WAVEFORMATEX expected = Pcm(1, 22050);
  EXPECT_EQ(std::memcmp(&middle, &expected, sizeof middle), 0);
  // From PCM with the tag fixed to PCM: the same format back.
  const WAVEFORMATEX source = Pcm(2, 44100);
  ASSERT_EQ(acmFormatSuggest(nullptr, &source, &middle, sizeof middle, ACM_FORMATSUGGESTF_WFORMATTAG),
            MMSYSERR_NOERROR);
  EXPECT_EQ(std::memcmp(&middle, &source, sizeof middle), 0);
  // From PCM to MP3: a legal format at the PCM's rate.
  MPEGLAYER3WAVEFORMAT suggested{};
  suggested.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
  // Passing the full MPEGLAYER3WAVEFORMAT size gives room for the extra bytes the suggested MP3
  // record needs.
  ASSERT_EQ(acmFormatSuggest(nullptr, &source, &suggested.wfx, sizeof suggested, ACM_FORMATSUGGESTF_WFORMATTAG),
            MMSYSERR_NOERROR);
  EXPECT_TRUE(TFormatCatalog::IsUsableMp3(&suggested.wfx, sizeof suggested));
  EXPECT_EQ(suggested.wfx.nSamplesPerSec, 44100u);

  // Records that are not what they claim are refused.
  MPEGLAYER3WAVEFORMAT illegal = TFormatCatalog::MakeMp3(2, 44100, 128);
  // 8 × 125 bytes/s is 8 kbit/s, which is not offered at 44,100 Hz, so the record is no longer a
  // legal MP3 format.
  illegal.wfx.nAvgBytesPerSec = 8 * 125;
  EXPECT_EQ(acmFormatSuggest(nullptr, &illegal.wfx, &middle, sizeof middle, ACM_FORMATSUGGESTF_WFORMATTAG),
            ACMERR_NOTPOSSIBLE);
  WAVEFORMATEX inconsistent = Pcm(2, 44100);
  // 16-bit stereo needs 2 × 2 = 4 bytes per block; 3 contradicts the other fields.
  inconsistent.nBlockAlign = 3;
  EXPECT_EQ(acmFormatSuggest(nullptr, &inconsistent, &middle, sizeof middle, ACM_FORMATSUGGESTF_WFORMATTAG),
            ACMERR_NOTPOSSIBLE);
  EXPECT_EQ(acmFormatSuggest(nullptr, nullptr, &middle, sizeof middle, 0), MMSYSERR_INVALPARAM);
}

TEST(AcmStreams, OpenRefusesPairsTheCodecCannotConvert) {
  const MPEGLAYER3WAVEFORMAT mp3 = TFormatCatalog::MakeMp3(2, 44100, 128);
  const struct {
    const char* what;
    WAVEFORMATEX source;
  } cases[] = {
      {"other rate", Pcm(2, 48000)},
      {"other channels", Pcm(1, 44100)},
      {"8-bit", Pcm(2, 44100, 8)},
  };
  for (const auto& c : cases) {
    // The handle starts as non-null so the test can see that a failed open clears it.
    HACMSTREAM s = reinterpret_cast<HACMSTREAM>(0x1);
    EXPECT_EQ(acmStreamOpen(&s, nullptr, &c.source, &mp3.wfx, nullptr, 0, 0, 0), ACMERR_NOTPOSSIBLE) << c.what;
    EXPECT_EQ(s, nullptr) << c.what;
  }
  // MP3 to PCM is not offered: the codec only encodes.
  const WAVEFORMATEX pcm = Pcm(2, 44100);
  HACMSTREAM s = nullptr;
  // The same pair in the decoding direction is refused.
  EXPECT_EQ(acmStreamOpen(&s, nullptr, &mp3.wfx, &pcm, nullptr, 0, 0, 0), ACMERR_NOTPOSSIBLE);
}

// Drives a stream with a destination of exactly the reported size, block
// after block, and collects the output: nothing may be left unused.
struct Pipeline {
  // The stream and its single header live as long as the Pipeline; the destructor unprepares the
  // header before closing, since a stream with a prepared header refuses to close.
  HACMSTREAM stream = nullptr;
  ACMSTREAMHEADER header{};
  std::vector<uint8_t> src, dst, out;
  uint32_t block = 0;
  // Source block alignment; Feed uses it to predict how many source bytes the stream will consume.
  uint32_t fromAlign = 1;

  // acmStreamSize reports the largest output one full source block can produce, and dst is sized
  // to exactly that, so any conversion that wrote more than it reported would run past the buffer.
  Pipeline(const WAVEFORMATEX& from, const WAVEFORMATEX& to, uint32_t blockBytes)
      : block(blockBytes), fromAlign(from.nBlockAlign) {
    EXPECT_EQ(acmStreamOpen(&stream, nullptr, &from, &to, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME),
              MMSYSERR_NOERROR);
    uint32_t bound = 0;
    EXPECT_EQ(acmStreamSize(stream, block, &bound, ACM_STREAMSIZEF_SOURCE), MMSYSERR_NOERROR);
    src.assign(block, 0);
    dst.assign(bound, 0);
    header.cbStruct = sizeof header;
    header.pbSrc = src.data();
    header.cbSrcLength = block;
    header.pbDst = dst.data();
    header.cbDstLength = bound;
    EXPECT_EQ(acmStreamPrepareHeader(stream, &header, 0), MMSYSERR_NOERROR);
  }
  ~Pipeline() {
    acmStreamUnprepareHeader(stream, &header, 0);
    acmStreamClose(stream, 0);
  }
  // With ACM_STREAMCONVERTF_BLOCKALIGN only whole source blocks are consumed: 6 bytes with a
  // 4-byte alignment use 4. cbSrcLength is then set back to the full block, so the next call
  // starts from the prepared length.
  void Feed(const uint8_t* data, uint32_t bytes, uint32_t flags) {
    std::memcpy(src.data(), data, bytes);
    header.cbSrcLength = bytes;
    ASSERT_EQ(acmStreamConvert(stream, &header, flags), MMSYSERR_NOERROR);
    EXPECT_EQ(header.cbSrcLengthUsed, bytes / fromAlign * fromAlign);
    EXPECT_LE(header.cbDstLengthUsed, header.cbDstLength);
    out.insert(out.end(), dst.begin(), dst.begin() + header.cbDstLengthUsed);
    header.cbSrcLength = block;
  }
};

// Builds interleaved 16-bit samples at a peak of amplitude; when rightSilent is set, channel 1 is
// all zeros, so stereo carries the tone only on the left.
std::vector<int16_t> Sine(int frames, int channels, int rate, double hz, double amplitude, bool rightSilent = false) {
  std::vector<int16_t> s(static_cast<size_t>(frames * channels));
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      s[static_cast<size_t>(i * channels + c)] =
          (rightSilent && c == 1) ? 0 : static_cast<int16_t>(std::lrint(amplitude * std::sin(2 * M_PI * hz * i / rate)));
  return s;
}

// Takes every stride-th sample from s, so a start offset of ch and a stride equal to the channel
// count measure a single channel.
double Rms(const int16_t* s, size_t n, size_t stride) {
  double sum = 0;
  size_t count = 0;
  for (size_t i = 0; i < n; i += stride, ++count) sum += static_cast<double>(s[i]) * s[i];
  return std::sqrt(sum / static_cast<double>(count));
}

TEST(AcmStreams, PcmConversionKeepsLengthAndLevel) {
  const struct {
    const char* what;
    WAVEFORMATEX from, to;
    bool rightSilent;   // stereo source with only the left channel
    double levelRatio;  // output RMS per channel / input RMS of the left channel
  } cases[] = {
      {"44.1k stereo -> 48k stereo", Pcm(2, 44100), Pcm(2, 48000), false, 1.0},
      {"44.1k stereo -> 8k mono", Pcm(2, 44100), Pcm(1, 8000), false, 1.0},
      {"44.1k left only -> 22.05k mono", Pcm(2, 44100), Pcm(1, 22050), true, 0.5},
      {"22.05k mono -> 44.1k stereo", Pcm(1, 22050), Pcm(2, 44100), false, 1.0},
      {"same format", Pcm(2, 44100), Pcm(2, 44100), false, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The frame count equals the sample rate, so the input is exactly one second long.
    const int frames = static_cast<int>(c.from.nSamplesPerSec);  // one second
    const std::vector<int16_t> in = Sine(frames, c.from.nChannels, static_cast<int>(c.from.nSamplesPerSec), 440,
                                         12000, c.rightSilent);
    Pipeline p(c.from, c.to, 4096);
    const auto* bytes = reinterpret_cast<const uint8_t*>(in.data());
    const uint32_t total = static_cast<uint32_t>(in.size() * 2);
    uint32_t offset = 0;
    // The strict comparison leaves between 1 and 4096 bytes for the final Feed, which carries END;
    // 44.1 kHz stereo gives 176,400 bytes, that is 43 full blocks plus 272 bytes.
    while (total - offset > 4096) {
      p.Feed(bytes + offset, 4096, ACM_STREAMCONVERTF_BLOCKALIGN);
      offset += 4096;
    }
    p.Feed(bytes + offset, total - offset, ACM_STREAMCONVERTF_BLOCKALIGN | ACM_STREAMCONVERTF_END);

    const size_t outFrames = p.out.size() / c.to.nBlockAlign;
    // One second of input should give about one second of output at the target rate, within two
    // frames.
    EXPECT_NEAR(static_cast<double>(outFrames), c.to.nSamplesPerSec, 2.0);
    const auto* out = reinterpret_cast<const int16_t*>(p.out.data());
    // edge counts samples, not frames: a tenth of the frames times the channel count, cut from
    // each end.
    const size_t edge = outFrames / 10 * c.to.nChannels;  // skip the filter's run-in and run-out
    // With a stride equal to the source channel count this measures the left channel only.
    const double inRms = Rms(in.data(), in.size(), c.from.nChannels);
    for (int ch = 0; ch < c.to.nChannels; ++ch) {
      // The levelRatio of 0.5 for the left-only case means the mono output carries half the left
      // level, which is what averaging the left channel with a silent right one gives.
      const double outRms = Rms(out + edge + ch, outFrames * c.to.nChannels - 2 * edge, c.to.nChannels);
      EXPECT_NEAR(outRms / inRms, c.levelRatio, 0.02) << "channel " << ch;
    }
  }
}

TEST(AcmStreams, Mp3StreamFitsTheReportedSizeAndEndsWithWholeFrames) {
  const MPEGLAYER3WAVEFORMAT mp3 = TFormatCatalog::MakeMp3(2, 44100, 320);
  const WAVEFORMATEX pcm = Pcm(2, 44100);
  Pipeline p(pcm, mp3.wfx, 4096);
  // Full-scale noise is the hardest input: the encoder spends every bit.
  std::vector<uint8_t> noise(4096 * 40);
  uint32_t x = 12345;
  // A fixed-seed linear congruential generator, keeping its top byte, gives the same noise on
  // every run.
  for (auto& b : noise) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  // 40 blocks of 4096 bytes of 16-bit stereo are 40 × 1024 frames of input.
  for (size_t off = 0; off < noise.size(); off += 4096) p.Feed(noise.data() + off, 4096, ACM_STREAMCONVERTF_BLOCKALIGN);
  p.Feed(noise.data(), 6, ACM_STREAMCONVERTF_BLOCKALIGN | ACM_STREAMCONVERTF_END);  // 1.5 frames: one used
  ASSERT_GT(p.out.size(), 0u);
  // 320 kbit/s at 44.1 kHz: frames of 1044 or 1045 bytes, back to back.
  size_t frames = 0;
  // Frames are walked header to header: every frame must start with 0xFF, and bit 1 of the third
  // header byte adds one padding byte to the length.
  for (size_t off = 0; off + 4 <= p.out.size(); ++frames) {
    ASSERT_EQ(p.out[off], 0xFF) << "frame " << frames;
    off += 1044 + ((p.out[off + 2] >> 1) & 1);
    // A frame running past the end of the output means the final flush stopped inside a frame.
    if (off > p.out.size()) FAIL() << "truncated frame";
  }
  // Input was 40 × 1024 frames plus the one frame used from the last 6 bytes; at 1152 samples per
  // MP3 frame, the output must hold at least that much audio, showing that END flushed everything.
  EXPECT_GE(frames * 1152, 40u * 1024 + 1);

  // The stream is finished: no more input.
  EXPECT_EQ(acmStreamConvert(p.stream, &p.header, 0), ACMERR_NOTPOSSIBLE);
}

TEST(AcmStreams, HeadersAndHandlesFollowTheProtocol) {
  const WAVEFORMATEX a = Pcm(2, 44100), b = Pcm(1, 22050);
  HACMSTREAM s = nullptr;
  ASSERT_EQ(acmStreamOpen(&s, nullptr, &a, &b, nullptr, 0, 0, 0), MMSYSERR_NOERROR);
  std::vector<uint8_t> src(4096), dst(4096);
  ACMSTREAMHEADER h{};
  h.cbStruct = sizeof h;
  h.pbSrc = src.data();
  h.cbSrcLength = 4096;
  h.pbDst = dst.data();
  h.cbDstLength = 4096;
  // Converting with a header that was never prepared is refused, and so is unpreparing it.
  EXPECT_EQ(acmStreamConvert(s, &h, 0), ACMERR_UNPREPARED);
  EXPECT_EQ(acmStreamUnprepareHeader(s, &h, 0), ACMERR_UNPREPARED);
  ASSERT_EQ(acmStreamPrepareHeader(s, &h, 0), MMSYSERR_NOERROR);
  // 0x100 is not a known conversion flag.
  EXPECT_EQ(acmStreamConvert(s, &h, 0x100), MMSYSERR_INVALFLAG);
  h.cbDstLength = 8192;  // larger than prepared: refused
  EXPECT_EQ(acmStreamConvert(s, &h, 0), MMSYSERR_INVALPARAM);
  h.cbDstLength = 4096;
  // A 4096-byte source block of 44.1 kHz stereo shrinks to a quarter at 22.05 kHz mono, so the
  // 4096-byte destination is large enough.
  EXPECT_EQ(acmStreamConvert(s, &h, ACM_STREAMCONVERTF_BLOCKALIGN), MMSYSERR_NOERROR);
  EXPECT_TRUE(h.fdwStatus & ACMSTREAMHEADER_STATUSF_DONE);
  EXPECT_EQ(acmStreamClose(s, 0), ACMERR_BUSY);  // a header is still prepared
  EXPECT_EQ(acmStreamUnprepareHeader(s, &h, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(acmStreamClose(s, 0), MMSYSERR_NOERROR);
  // A closed handle is refused everywhere.
  uint32_t size = 0;
  // After a successful close the handle is no longer valid for any call, closing it again
  // included.
  EXPECT_EQ(acmStreamSize(s, 4096, &size, ACM_STREAMSIZEF_SOURCE), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(acmStreamConvert(s, &h, 0), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(acmStreamClose(s, 0), MMSYSERR_INVALHANDLE);
}

}  // namespace
