/*
 * Builds the PCM and MP3 format lists once each, on first request, from fixed tables of sample
 * rates and bit rates, and checks caller records against the same rules. The MP3 list and
 * IsUsableMp3 both go through IsLegalMp3, so a full 30-byte record taken from the enumeration
 * passes IsUsableMp3. The Make functions fill the packed records, and Bytes stores them as raw
 * bytes inside each entry.
 */
#include "platform/acm/format_catalog.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Ordered from high to low, which is the order the MP3 list follows; rates of 32000 Hz and up use
// the MPEG-1 bit rate table, the others the MPEG-2 one.
constexpr std::array<uint32_t, 9> kMp3Rates = {48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000};
// Bit rates of the MPEG-1 table, and of the MPEG-2 (lower sample rates) table.
constexpr std::array<uint32_t, 14> kMpeg1Kbps = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr std::array<uint32_t, 14> kMpeg2Kbps = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
// The 8-12 kHz extension tops out at 64 kbit/s in practice (the encoder's limit).
constexpr uint32_t kMpeg25MaxKbps = 64;

constexpr std::array<uint32_t, 7> kPcmRates = {8000, 11025, 16000, 22050, 32000, 44100, 48000};

// Copies a packed record byte for byte, so an entry holds exactly sizeof(T) bytes: 18 for PCM and
// 30 for MP3.
template <typename T>
std::vector<uint8_t> Bytes(const T& record) {
  std::vector<uint8_t> out(sizeof(T));
  std::memcpy(out.data(), &record, sizeof(T));
  return out;
}

// Within each rate the highest bit rate comes first and stereo before mono; pairs that IsLegalMp3
// refuses are skipped, so at 11025 Hz nothing above 64 kbit/s appears.
std::vector<TAcmFormatEntry> BuildMp3() {
  std::vector<TAcmFormatEntry> list;
  for (uint32_t rate : kMp3Rates) {
    const auto& table = rate >= 32000 ? kMpeg1Kbps : kMpeg2Kbps;
    for (auto it = table.rbegin(); it != table.rend(); ++it) {
      for (uint16_t channels : {uint16_t{2}, uint16_t{1}}) {
        if (!TFormatCatalog::IsLegalMp3(rate, *it, channels)) continue;
        TAcmFormatEntry e;
        e.record = Bytes(TFormatCatalog::MakeMp3(channels, rate, *it));
        e.description = std::to_string(*it) + " kBit/s, " + TFormatCatalog::GroupThousands(rate) + " Hz, " +
                        (channels == 2 ? "Stereo" : "Mono");
        e.support = ACMDRIVERDETAILS_SUPPORTF_CODEC;
        list.push_back(std::move(e));
      }
    }
  }
  return list;
}

// Each rate with 8 and 16 bits in both channel counts gives 7 × 2 × 2 = 28 entries, ascending by
// rate; 32-bit formats pass IsUsablePcm but are not listed.
std::vector<TAcmFormatEntry> BuildPcm() {
  std::vector<TAcmFormatEntry> list;
  for (uint32_t rate : kPcmRates) {
    for (uint16_t bits : {uint16_t{8}, uint16_t{16}}) {
      for (uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
        TAcmFormatEntry e;
        e.record = Bytes(TFormatCatalog::MakePcm(channels, rate, bits));
        e.description = TFormatCatalog::GroupThousands(rate) + " Hz, " + std::to_string(bits) + " Bit, " +
                        (channels == 2 ? "Stereo" : "Mono");
        e.support = ACMDRIVERDETAILS_SUPPORTF_CONVERTER;
        list.push_back(std::move(e));
      }
    }
  }
  return list;
}

}  // namespace

// A function-local static is built on the first call, and the same vector is returned after that.
const std::vector<TAcmFormatEntry>& TFormatCatalog::PcmFormats() {
  static const std::vector<TAcmFormatEntry> list = BuildPcm();
  return list;
}

const std::vector<TAcmFormatEntry>& TFormatCatalog::Mp3Formats() {
  static const std::vector<TAcmFormatEntry> list = BuildMp3();
  return list;
}

bool TFormatCatalog::IsUsablePcm(const WAVEFORMATEX& wfx) {
  if (wfx.wFormatTag != WAVE_FORMAT_PCM) return false;
  if (wfx.nChannels < 1 || wfx.nChannels > 2) return false;
  if (wfx.wBitsPerSample != 8 && wfx.wBitsPerSample != 16 && wfx.wBitsPerSample != 32) return false;
  if (wfx.nSamplesPerSec < 1000 || wfx.nSamplesPerSec > 384000) return false;
  // Block align and byte rate must agree with the other fields: 2 channels of 16 bits give 4 bytes
  // per frame, and at 44100 Hz that is 176400 bytes per second.
  const uint32_t align = wfx.nChannels * wfx.wBitsPerSample / 8u;
  return wfx.nBlockAlign == align && wfx.nAvgBytesPerSec == wfx.nSamplesPerSec * align;
}

bool TFormatCatalog::IsLegalMp3(uint32_t sampleRate, uint32_t kbps, uint16_t channels) {
  if (channels != 1 && channels != 2) return false;
  if (std::find(kMp3Rates.begin(), kMp3Rates.end(), sampleRate) == kMp3Rates.end()) return false;
  // MPEG-1 rates accept only their own table; for lower rates the 64 kbit/s cap is checked before
  // the MPEG-2 table, so 22050 Hz allows 144 kbit/s while 11025 Hz refuses 80.
  if (sampleRate >= 32000) return std::find(kMpeg1Kbps.begin(), kMpeg1Kbps.end(), kbps) != kMpeg1Kbps.end();
  if (sampleRate < 16000 && kbps > kMpeg25MaxKbps) return false;
  return std::find(kMpeg2Kbps.begin(), kMpeg2Kbps.end(), kbps) != kMpeg2Kbps.end();
}

bool TFormatCatalog::IsUsableMp3(const WAVEFORMATEX* wfx, uint32_t bytes) {
  if (!wfx || bytes < sizeof(MPEGLAYER3WAVEFORMAT)) return false;
  if (wfx->wFormatTag != WAVE_FORMAT_MPEGLAYER3 || wfx->cbSize < MPEGLAYER3_WFX_EXTRA_BYTES) return false;
  // A byte rate is kbit/s × 125 (1000 / 8), so only whole kbit/s values pass: 16000 bytes/s is 128
  // kbit/s.
  if (wfx->nAvgBytesPerSec % 125 != 0) return false;
  return IsLegalMp3(wfx->nSamplesPerSec, wfx->nAvgBytesPerSec / 125, wfx->nChannels);
}

WAVEFORMATEX TFormatCatalog::MakePcm(uint16_t channels, uint32_t sampleRate, uint16_t bits) {
  WAVEFORMATEX w{};
  w.wFormatTag = WAVE_FORMAT_PCM;
  w.nChannels = channels;
  w.nSamplesPerSec = sampleRate;
  w.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
  w.nAvgBytesPerSec = sampleRate * w.nBlockAlign;
  w.wBitsPerSample = bits;
  w.cbSize = 0;
  return w;
}

uint32_t TFormatCatalog::Mp3FrameSamples(uint32_t sampleRate) { return sampleRate >= 32000 ? 1152 : 576; }

// nBlockSize is truncated: 48000 Hz at 128 kbit/s gives 1152 / 8 × 128 × 1000 / 48000 = 384, and
// 44100 Hz gives 417 of 417.96.
MPEGLAYER3WAVEFORMAT TFormatCatalog::MakeMp3(uint16_t channels, uint32_t sampleRate, uint32_t kbps) {
  MPEGLAYER3WAVEFORMAT m{};
  m.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
  m.wfx.nChannels = channels;
  m.wfx.nSamplesPerSec = sampleRate;
  m.wfx.nAvgBytesPerSec = kbps * 125;
  m.wfx.nBlockAlign = 1;
  m.wfx.wBitsPerSample = 0;
  m.wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
  m.wID = MPEGLAYER3_ID_MPEG;
  m.fdwFlags = MPEGLAYER3_FLAG_PADDING_ISO;
  // Average frame length in bytes: samples per frame / 8 bits * bit rate / rate.
  m.nBlockSize = static_cast<uint16_t>(Mp3FrameSamples(sampleRate) / 8 * kbps * 1000 / sampleRate);
  m.nFramesPerBlock = 1;
  m.nCodecDelay = 0;
  return m;
}

std::string TFormatCatalog::GroupThousands(uint32_t value) {
  std::string digits = std::to_string(value);
  // Inserts a comma every three digits counted from the right, moving leftwards so the positions
  // still to come stay valid: "22050" becomes "22,050".
  for (int pos = static_cast<int>(digits.size()) - 3; pos > 0; pos -= 3) digits.insert(static_cast<size_t>(pos), ",");
  return digits;
}
