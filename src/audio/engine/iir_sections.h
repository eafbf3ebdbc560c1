#pragma once
// Second-order IIR sections run one after another over interleaved stereo
// 16-bit PCM in place, as the equaliser's bands and the filter cascades use
// them. Each section computes in double precision, in sample units,
//   y = b2·x2 + b1·x1 − a2·y2 − a1·y1 + b0·x
// left to right, each term after the first as one fused multiply-add (rounded
// once), and its output is rounded to the nearest integer (ties to even) and
// clamped to 16 bits before the next section reads it. The new input enters
// last: one fused step is all that lies between a section's input and its
// output, which is what the skewed run below waits on from frame to frame.
//
// Where the processor has AVX and FMA the sections run skewed (section k works
// on frame t − k while section k + 1 works on frame t − k − 1), two sections
// and both channels in one register. The operations are the same, so the
// samples are identical to running each section over the whole buffer in turn
// (RunIIRSectionsPlain, also the way on processors without them).

#include <cstddef>
#include <cstdint>

struct TIIRSection {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  // History per channel (left, right): inputs and unrounded outputs.
  double x1[2]{}, x2[2]{}, y1[2]{}, y2[2]{};
};

// Runs sections[0], then sections[1], ... over `frames` frames of `data`.
void RunIIRSections(TIIRSection* const* sections, size_t count, int16_t* data, size_t frames);
// The plain way, section by section over the whole buffer: the reference.
void RunIIRSectionsPlain(TIIRSection* const* sections, size_t count, int16_t* data, size_t frames);
