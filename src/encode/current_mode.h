#pragma once
// The encoding mode of a broadcast and the set of modes whose engine was found
// at start-up.

#include <cstdint>
#include <initializer_list>

enum class TCurrentMode : uint8_t {
  cmMP3 = 0,   // GOGO-style MP3 program
  cmLame = 1,  // LAME program
  cmACM = 2,   // in-process ACM encoder
  cmOgg = 3,   // Ogg Vorbis program
  cmAAC = 4,   // AAC program (ADTS frames)
  cmOpus = 5,  // Ogg Opus program
  cmFlac = 6,  // Ogg FLAC program
};

// A set of TCurrentMode, one bit per mode.
class TCurrentModes {
 public:
  constexpr TCurrentModes() = default;
  constexpr TCurrentModes(std::initializer_list<TCurrentMode> modes) {
    for (TCurrentMode m : modes) Include(m);
  }
  constexpr void Include(TCurrentMode m) { FBits |= Bit(m); }
  constexpr void Exclude(TCurrentMode m) { FBits &= static_cast<uint8_t>(~Bit(m)); }
  constexpr bool Contains(TCurrentMode m) const { return (FBits & Bit(m)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr bool operator==(const TCurrentModes&) const = default;

 private:
  static constexpr uint8_t Bit(TCurrentMode m) { return static_cast<uint8_t>(1u << static_cast<unsigned>(m)); }
  uint8_t FBits = 0;
};

// The mode's name ("cmLame"), for logs.
const char* CurrentModeName(TCurrentMode mode);
