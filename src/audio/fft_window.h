#pragma once
// Weighting windows applied to the real input before a forward transform.

#include "audio/fft_types.h"

// Modified Bessel function of the first kind, order 0, by the polynomial
// approximations of Abramowitz and Stegun 9.8.1 and 9.8.2.
double BesselI0(double x);

// Weight of point i of an n-point window (i < n). wtCUSTOM takes custom[i].
// A one-point window is 1 whatever the type (the formulas divide by n - 1).
double WindowWeight(TWindowType type, int i, int n, const double* custom = nullptr);

// Fills buffer[0..m] with the m + 1 weights of an (m + 1)-point window.
void FillWeightWindow(double* buffer, int m, TWindowType type, const double* custom = nullptr);
