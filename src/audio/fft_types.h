#pragma once
// Value types shared by the Fourier transform components and their callers.

#include <stdexcept>

struct TComplex {
  double Re = 0.0;
  double Im = 0.0;
};

struct TFFTElement {
  double Frequency = 0.0;
  double Amplitude = 0.0;
  double Phase = 0.0;
  TComplex Raw;
};

enum TWindowType {
  wtHANNING,
  wtHAMMING,
  wtBLACKMAN,
  wtBLACKMANHARRIS,
  wtGAUSSIAN,
  wtRECTANGULAR,
  wtSINE,
  wtCUBICSINE,
  wtFLATTOP,
  wtKAISER,
  wtLANCZOS,
  wtLOGGEDSQUARESINE,
  wtCUSTOM,
};

// Transforms n points in place; ar holds the real parts, ai the imaginary parts.
using TFFTProcedure = void (*)(int n, double* ar, double* ai);

// Error texts the transform components raise (shown to the user as they are).
inline constexpr const char kMsgCountNotPowerOfRadix[] = "サンプル数が基数の累乗ではありません";
inline constexpr const char kMsgOutOfRange[] = "配列の範囲を越えました";
inline constexpr const char kMsgNegativeCount[] = "サンプル数が負の値です";

// A count that does not fit the radix, or is negative.
class TFFTCountError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// An index outside the valid bins or points.
class TFFTRangeError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};
