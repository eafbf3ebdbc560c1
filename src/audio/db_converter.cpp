/*
 * Converts between decibels and amplitude ratios for display. Parsing falls back to a neutral
 * value, and FormatGeneral renders doubles with at most 15 significant digits.
 */
#include "audio/db_converter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace db_converter {

QString FormatGeneral(double value) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  if (value == 0.0) return QStringLiteral("0");
  // Round to 15 significant digits first: the exponent is that of the rounded value.
  char buf[64];
  // One digit, a point and 14 more gives 15 significant digits; rounding can carry into the
  // exponent, so 9.9999999999999999 prints as 1.00000000000000e+01 and the exponent becomes 1.
  std::snprintf(buf, sizeof buf, "%.14e", value);
  std::string s(buf);
  const size_t e = s.find('e');
  std::string mantissa = s.substr(0, e);
  const int exponent = std::atoi(s.c_str() + e + 1);
  const bool negative = mantissa[0] == '-';
  if (negative) mantissa.erase(0, 1);
  // The mantissa has the form "d.ddd…", so dropping index 1 removes the point.
  std::string digits = mantissa.substr(0, 1) + mantissa.substr(2);  // 15 digits, no point
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out;
  // 1e15 gives "1E15" and 1.5e-7 gives "1.5E-7".
  if (exponent >= 15 || exponent < -4) {
    out = digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += "E" + std::to_string(exponent);
  } else if (exponent < 0) {
    // 0.00123: digits "123", exponent −3, so "0." + "00" + "123".
    out = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  } else {
    const size_t intDigits = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= intDigits) {
      // 1500: digits "15", four integer places, padded to "1500".
      out = digits + std::string(intDigits - digits.size(), '0');
    } else {
      // 12.5: digits "125", two integer places, so "12" + "." + "5".
      out = digits.substr(0, intDigits) + "." + digits.substr(intDigits);
    }
  }
  return QString::fromStdString((negative ? "-" : "") + out);
}

double ParseOr(const QString& text, double fallback) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  // Surrounding spaces are accepted; empty or non-numeric text gives `fallback`.
  return ok ? v : fallback;
}

QString RatioTextFromDb(const QString& dbText) {
  // "6" gives 10^0.3, shown as "1.99526231496888".
  return FormatGeneral(std::pow(10.0, ParseOr(dbText, 0.0) / 20.0));
}

QString DbTextFromRatio(const QString& ratioText) {
  const double ratio = ParseOr(ratioText, 1.0);
  // log10 of 0 is −∞ and of a negative number NaN, shown as such.
  return FormatGeneral(20.0 * std::log10(ratio));
}

}  // namespace db_converter
