#pragma once
// The Tool page's decibel converter: a dB value and an amplitude ratio, each
// written as the number formatter of the page shows it (15 significant
// digits, general format).

#include <QString>

namespace db_converter {

// The general number format: up to 15 significant digits, no trailing zeros,
// scientific ("1E15", "1.5E-7") below 1E-4 and from 1E15 on; "INF", "-INF", "NAN".
QString FormatGeneral(double value);
// The box's text as a number, or `fallback` when it is not one.
double ParseOr(const QString& text, double fallback);

// ratio := 10^(dB/20); a text that is not a number counts as 0 dB.
QString RatioTextFromDb(const QString& dbText);
// dB := 20 × log10(ratio); a text that is not a number counts as ratio 1.
// A ratio of 0 gives "-INF", a negative one "NAN".
QString DbTextFromRatio(const QString& ratioText);

}  // namespace db_converter
