#pragma once
// One open conversion of the stand-in: what a stream handle drives. Works in
// whole source blocks and never writes more than the destination length.

#include <cstdint>

#include "platform/acm/acm_types.h"

class TAcmCodecStream {
 public:
  virtual ~TAcmCodecStream() = default;

  // Bytes of one source block (frame of samples).
  virtual uint32_t SourceBlockAlign() const = 0;
  // Largest output of one conversion of `sourceBytes`, the end flag included.
  virtual uint32_t OutputBound(uint32_t sourceBytes) const = 0;
  // Source bytes (whole blocks) whose conversion surely fits in `destBytes`.
  virtual uint32_t SourceFor(uint32_t destBytes) const = 0;

  // Converts the whole blocks of `src` that fit into `dst`; with `end`, also
  // drains what the converter still holds. Reports bytes used and produced.
  virtual MMRESULT Convert(const uint8_t* src, uint32_t srcLen, uint8_t* dst, uint32_t dstLen, bool end,
                           uint32_t* used, uint32_t* produced) = 0;
};
