#pragma once
// The formats the two stand-in drivers know: the PCM converter and the MPEG
// Layer III codec. Gives the enumerated lists with their descriptions and the
// rules that decide whether a format record is one a driver can work with.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/acm/acm_types.h"

struct TAcmFormatEntry {
  std::vector<uint8_t> record;  // the whole format record (18 or 30 bytes)
  std::string description;      // e.g. "56 kBit/s, 22,050 Hz, Stereo"
  uint32_t support = 0;         // ACMDRIVERDETAILS_SUPPORTF_*
};

class TFormatCatalog {
 public:
  // Lists in enumeration order.
  static const std::vector<TAcmFormatEntry>& PcmFormats();
  static const std::vector<TAcmFormatEntry>& Mp3Formats();

  // Size of the largest format record of all drivers.
  static uint32_t MaxFormatSize() { return sizeof(MPEGLAYER3WAVEFORMAT); }

  // A consistent PCM record the converter handles (8/16/32 bits, 1-2 channels).
  static bool IsUsablePcm(const WAVEFORMATEX& wfx);
  // A consistent MP3 record of a format the codec offers. `bytes` is how much
  // of the record the caller can read.
  static bool IsUsableMp3(const WAVEFORMATEX* wfx, uint32_t bytes);
  // The MPEG rules for Layer III: a legal bit rate (kbit/s) at that sample rate.
  static bool IsLegalMp3(uint32_t sampleRate, uint32_t kbps, uint16_t channels);

  static WAVEFORMATEX MakePcm(uint16_t channels, uint32_t sampleRate, uint16_t bits);
  static MPEGLAYER3WAVEFORMAT MakeMp3(uint16_t channels, uint32_t sampleRate, uint32_t kbps);
  // PCM samples per channel in one Layer III frame at this rate.
  static uint32_t Mp3FrameSamples(uint32_t sampleRate);

  // "1,234,567": the thousands separated as the descriptions show them.
  static std::string GroupThousands(uint32_t value);
};
