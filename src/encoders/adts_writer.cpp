/*
 * Packs an ADTS header bit by bit: the sync word and MPEG-4 flags, then the profile, rate index
 * and channel count, then the 13-bit frame length and a fullness of all ones.
 */
#include "encoders/adts_writer.h"

bool AdtsHeader(int objectType, int sampleRate, int channels, size_t payloadBytes, std::array<uint8_t, 7>* out) {
  // The position in this table is the ADTS rate index: 44100 is index 4.
  static const int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
  int index = -1;
  for (int i = 0; i < 13; ++i)
    if (kRates[i] == sampleRate) index = i;
  // The frame length includes the 7-byte header, and its field has 13 bits, so a payload may be at
  // most 8184 bytes.
  const size_t length = payloadBytes + 7;
  if (index < 0 || objectType < 1 || objectType > 4 || channels < 1 || channels > 7 || length > 0x1FFF) return false;
  // The two-bit profile is the object type minus 1: LC (2) becomes 1.
  const unsigned profile = static_cast<unsigned>(objectType - 1);
  const unsigned ch = static_cast<unsigned>(channels);
  const unsigned len = static_cast<unsigned>(length);
  constexpr unsigned kFullness = 0x7FF;  // variable bit rate
  auto& h = *out;
  h[0] = 0xFF;
  h[1] = 0xF1;  // MPEG-4, layer 0, no CRC
  // For LC at 44100 Hz in stereo: (1 << 6) | (4 << 2) | 0 = 0x50.
  h[2] = static_cast<uint8_t>((profile << 6) | (static_cast<unsigned>(index) << 2) | (ch >> 2));
  // The channel count is split across bytes 2 and 3. For a 300-byte frame in stereo: byte 3 is
  // 0x80, byte 4 is 0x25, byte 5 is 0x9F and byte 6 is 0xFC.
  h[3] = static_cast<uint8_t>(((ch & 3) << 6) | (len >> 11));
  h[4] = static_cast<uint8_t>((len >> 3) & 0xFF);
  h[5] = static_cast<uint8_t>(((len & 7) << 5) | (kFullness >> 6));
  h[6] = static_cast<uint8_t>((kFullness & 0x3F) << 2);  // one raw data block
  return true;
}
