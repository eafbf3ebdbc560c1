#pragma once
// The transform routines behind TWaveFFT and TWaveIFFT. Both work in place on
// split real/imaginary arrays and do not scale.
//
// Power-of-two sizes take the fast paths (Stockham radix-4 forward, radix-2 inverse);
// any other size is computed exactly through Bluestein's chirp transform on a
// power-of-two size, so a count chosen without a radix never yields garbage.
// Twiddle and bit-reversal tables are cached per thread for the last few sizes.

// X[k] = sum x[n] e^(-j 2 pi k n / N).
void SplitRadixFFT(int n, double* ar, double* ai);

// x[n] = sum X[k] e^(+j 2 pi k n / N), without the 1/N factor.
void Radix2IFFT(int n, double* ar, double* ai);

bool IsPowerOfTwo(long long n);
