#pragma once
// The 7-byte ADTS header (no CRC) that frames one raw AAC access unit.

#include <array>
#include <cstddef>
#include <cstdint>

// `objectType` 2 is AAC LC; false for a rate ADTS cannot express or a
// payload too long for one frame.
bool AdtsHeader(int objectType, int sampleRate, int channels, size_t payloadBytes, std::array<uint8_t, 7>* out);
