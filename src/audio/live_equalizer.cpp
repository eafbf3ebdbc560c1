/*
 * Stores the ten band positions here and writes them into the slot's equaliser. This happens both
 * when the factory makes a new equaliser and when a position changes while one is attached.
 */
#include "audio/live_equalizer.h"

#include "audio/engine/peaking_equalizer.h"

TLiveEqualizer::TLiveEqualizer()
    : FSlot([this] {
        auto eq = std::make_shared<TPeakingEqualizer>();
        ApplyBands(*eq);
        return eq;
      }) {}

void TLiveEqualizer::SetPosition(int band, int position) {
  if (band < 0 || band >= kBands) return;
  FPositions[band] = position;
  if (auto* eq = static_cast<TPeakingEqualizer*>(FSlot.Effect())) ApplyBands(*eq);
}

void TLiveEqualizer::ApplyBands(TPeakingEqualizer& eq) const {
  // Each band's gain is the negated bar position; for example, position 6 gives −6 dB.
  for (int i = 0; i < kBands; ++i) eq.SetBand(i, kBandCentres[i], 2.5, 0.0, -FPositions[i]);
}
