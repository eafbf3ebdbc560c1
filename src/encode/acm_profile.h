#pragma once
// One MP3 profile of the encoder library: its 32-byte record (the 30-byte MP3
// format record and the two bytes after it), with the fields the program reads.

#include <array>
#include <cstdint>
#include <cstring>

struct TAcmProfile {
  std::array<uint8_t, 32> Bytes{};

  uint16_t FormatTag() const { return Read<uint16_t>(0); }
  uint16_t Channels() const { return Read<uint16_t>(2); }
  uint32_t SampleRate() const { return Read<uint32_t>(4); }
  uint32_t AvgBytesPerSec() const { return Read<uint32_t>(8); }
  // Bit rate in kbit/s, as the program shows and compares it.
  int32_t Kbps() const { return static_cast<int32_t>(AvgBytesPerSec() / 125); }

 private:
  template <typename T>
  T Read(size_t offset) const {
    T v;
    std::memcpy(&v, Bytes.data() + offset, sizeof v);
    return v;
  }
};
