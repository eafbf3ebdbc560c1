#include "audio/iir_cascader.h"

#include <algorithm>

#include "audio/engine/iir_sections.h"

TIIRCascader::TIIRCascader(TIIRFilterType type, double fc1, unsigned blocks)
    : FBlocks(blocks), Ffc1(fc1), FFilterType(type) {}

void TIIRCascader::Ready() {
  IIRs.clear();
  for (unsigned i = 0; i < FBlocks; ++i) {
    auto section = std::make_unique<TIIRFilter>(FFilterType, Ffc1, Ffc2);
    section->Ready();
    IIRs.push_back(std::move(section));
  }
}

void TIIRCascader::Processing(int16_t* data, size_t frames) {
  size_t f = 0;
  // The first frames after Ready go the plain way, section by section, until
  // every section computes; from then on the fused loop gives the same samples.
  auto allWarm = [this] {
    return std::all_of(IIRs.begin(), IIRs.end(), [](const auto& s) { return s->Warm(); });
  };
  while (f < frames && !allWarm()) {
    for (auto& section : IIRs) section->Processing(data + f * 2, 1);
    ++f;
  }
  if (f < frames) ProcessingFused(data + f * 2, frames - f);
}

// The sections' history is kept in units of full scale (1/32768 of a sample);
// the shared section runner works in sample units. Scaling by a power of two
// is exact, so the samples are the same as each section gives alone.
void TIIRCascader::ProcessingFused(int16_t* data, size_t frames) {
  constexpr double kScale = 32768.0;
  std::vector<TIIRSection>& run = FRun;
  std::vector<TIIRSection*>& order = FOrder;
  run.resize(IIRs.size());  // allocates only when the count changed
  order.resize(IIRs.size());
  for (size_t k = 0; k < IIRs.size(); ++k) {
    const TIIRFilter& f = *IIRs[k];
    TIIRSection& s = run[k];
    s.b0 = f.b[0];
    s.b1 = f.b[1];
    s.b2 = f.b[2];
    s.a1 = f.a[1];
    s.a2 = f.a[2];
    for (int ch = 0; ch < 2; ++ch) {
      s.x1[ch] = f.inp[ch][0] * kScale;
      s.x2[ch] = f.inp[ch][1] * kScale;
      s.y1[ch] = f.oup[ch][0] * kScale;
      s.y2[ch] = f.oup[ch][1] * kScale;
    }
    order[k] = &s;
  }
  RunIIRSections(order.data(), order.size(), data, frames);
  for (size_t k = 0; k < IIRs.size(); ++k) {
    TIIRFilter& f = *IIRs[k];
    const TIIRSection& s = run[k];
    for (int ch = 0; ch < 2; ++ch) {
      // [2] (three frames back) is never read once the section is warm.
      f.inp[ch] = {s.x1[ch] / kScale, s.x2[ch] / kScale, s.x2[ch] / kScale};
      f.oup[ch] = {s.y1[ch] / kScale, s.y2[ch] / kScale, s.y2[ch] / kScale};
    }
  }
}
