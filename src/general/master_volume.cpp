/*
 * Converts between track bar positions and typed dB text; one is the other negated and scaled by
 * 100.
 */
#include "general/master_volume.h"

#include <algorithm>
#include <cmath>

#include "platform/mem_ini_file.h"

namespace master_volume {

QString TextForPosition(int position) { return TMemIniFile::FloatToText(-double(position) / 100.0); }

int PositionForText(const QString& text) {
  double db = 0;
  if (!TMemIniFile::TextToFloat(text, &db)) db = 0;
  // Example: "-40" gives -4000, so position 4000; "-95" gives 9500, clamped to 9000.
  const double p = -std::nearbyint(db * 100);
  return static_cast<int>(std::clamp(p, double(kMinPosition), double(kMaxPosition)));
}

}  // namespace master_volume
