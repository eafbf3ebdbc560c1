#pragma once
// Text of a frequency-axis label whose value is log10 of the frequency in Hz:
// below 1 kHz the rounded frequency ("100"), above it rounded kilohertz ("20k").

#include <QString>

QString SpectrumAxisLabel(double log10Hz);
