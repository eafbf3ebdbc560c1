// The skewed section runner against the plain section-by-section run: the same
// samples and the same history, for every section count a pass takes (odd ones
// get a pass-through section), counts that need two passes, buffers shorter
// than the skew and full-scale noise that drives the clamps.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/engine/iir_sections.h"

namespace {

std::vector<TIIRSection> Bank(size_t count) {
  std::vector<TIIRSection> bank(count);
  for (size_t k = 0; k < count; ++k) {
    // Peaking bands of alternating sign spread over the spectrum, some loud.
    const double w0 = 2 * M_PI * (30.0 * std::pow(1.6, double(k))) / 44100.0, A = k % 2 ? 2.0 : 0.6;
    const double alpha = std::sin(w0) / 1.4, a0 = 1 + alpha / A;
    bank[k].b0 = (1 + alpha * A) / a0;
    bank[k].b1 = bank[k].a1 = -2 * std::cos(w0) / a0;
    bank[k].b2 = (1 - alpha * A) / a0;
    bank[k].a2 = (1 - alpha / A) / a0;
  }
  return bank;
}

std::vector<TIIRSection*> Pointers(std::vector<TIIRSection>& bank) {
  std::vector<TIIRSection*> p;
  for (auto& s : bank) p.push_back(&s);
  return p;
}

}  // namespace

TEST(IIRSections, SkewedRunGivesThePlainSamplesAndHistory) {
  for (size_t count = 1; count <= 13; ++count) {
    auto fast = Bank(count), plain = Bank(count);
    auto pf = Pointers(fast), pp = Pointers(plain);
    unsigned seed = 11;
    for (size_t frames : {4410u, 1u, 5u, 19u, 882u}) {  // 1, 5, 19: shorter than the skew of a full pass
      SCOPED_TRACE(testing::Message() << count << " sections, " << frames << " frames");
      std::vector<int16_t> a(frames * 2);
      for (auto& v : a) {
        seed = seed * 1103515245u + 12345u;
        v = static_cast<int16_t>(seed >> 16);
      }
      auto b = a;
      RunIIRSections(pf.data(), count, a.data(), frames);
      RunIIRSectionsPlain(pp.data(), count, b.data(), frames);
      ASSERT_EQ(a, b);
      for (size_t k = 0; k < count; ++k)
        for (int ch = 0; ch < 2; ++ch) {
          ASSERT_EQ(fast[k].x1[ch], plain[k].x1[ch]);
          ASSERT_EQ(fast[k].x2[ch], plain[k].x2[ch]);
          ASSERT_EQ(fast[k].y1[ch], plain[k].y1[ch]);
          ASSERT_EQ(fast[k].y2[ch], plain[k].y2[ch]);
        }
    }
  }
}
