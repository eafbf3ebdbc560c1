#pragma once
// Meter positions are tenths of a decibel relative to full scale (0 = full
// scale, -400 = -40.0 dB). Silence maps to a hugely negative position that
// simply shows an empty bar.

// Position of a peak magnitude m (0..32768, larger values give positive positions).
int MeterLevel(double magnitude);
