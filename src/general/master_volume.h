#pragma once
// The master volume track bar: position P from −3000 to 9000 is the negated
// gain in hundredths of a dB, so the top is +30 dB and the bottom −90 dB.

#include <QString>

namespace master_volume {

inline constexpr int kMinPosition = -3000;
inline constexpr int kMaxPosition = 9000;

// The gain shown for position P: −P/100 in its shortest decimal form.
QString TextForPosition(int position);

// The position for a typed gain in dB: −round(value × 100), a text that is
// not a number counting as 0, clamped to the bar's range.
int PositionForText(const QString& text);

}  // namespace master_volume
