/*
 * Drops relays whose Jam is 0, orders the rest by Jam, and formats one relay as a display row.
 */
#include "ui/wizard_relay_list.h"

#include <algorithm>

namespace wizard_relay_list {

std::vector<TWizardRelay> Offered(std::vector<TWizardRelay> relays) {
  std::erase_if(relays, [](const TWizardRelay& r) { return r.Jam == 0; });
  // Stable, so equal Jam values keep directory order: Jam 3a, 1, 3b gives 1, 3a, 3b.
  std::stable_sort(relays.begin(), relays.end(),
                   [](const TWizardRelay& a, const TWizardRelay& b) { return a.Jam < b.Jam; });
  return relays;
}

QString RowText(const TWizardRelay& r) {
  return QStringLiteral("%1:%2 [Jam:%3]").arg(r.Host).arg(r.Port).arg(r.Jam);
}

}  // namespace wizard_relay_list
