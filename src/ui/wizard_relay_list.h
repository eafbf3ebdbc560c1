#pragma once
// The relay servers the wizard offers for a Ladio broadcast. The list comes
// from whoever reads the Ladio directory, through a function the wizard calls
// on a worker thread (it may block on the network; it must return within a
// bounded time, and soon after `cancel` turns true).

#include <QString>
#include <atomic>
#include <functional>
#include <vector>

struct TWizardRelay {
  QString Host;
  int Port = 0;
  int Jam = 0;  // congestion figure of the directory; 0: not taking sources
  bool operator==(const TWizardRelay&) const = default;
};

using TRelayListSource = std::function<std::vector<TWizardRelay>(const std::atomic<bool>& cancel)>;

namespace wizard_relay_list {

// Rows with congestion 0 left out, the rest sorted by congestion, lowest
// first (equal ones keep their order).
std::vector<TWizardRelay> Offered(std::vector<TWizardRelay> relays);
// "host:port [Jam:n]".
QString RowText(const TWizardRelay& r);

}  // namespace wizard_relay_list
