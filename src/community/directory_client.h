#pragma once
// Fetches from the Ladio directory server: the relay list for the congestion
// dialog and the setup wizard, the programme index for the listener monitor.
// The host is configuration (a setting whose default is
// hosts::kLadioDirectoryHost); "host" or "host:port". Every fetch blocks and
// belongs on a worker thread.

#include <QList>
#include <QString>
#include <QUrl>
#include <atomic>
#include <optional>

#include "community/jam_object.h"
#include "community/ladio_record.h"
#include "community/relay_list.h"

class TDirectoryClient {
 public:
  explicit TDirectoryClient(QString host) : FHost(std::move(host)) {}

  static constexpr char kRelayListPath[] = "/stats/server.dat";
  static constexpr char kIndexPath[] = "/stats/list.v2.zdat";

  QUrl Url(const QString& path) const;

  // Worker thread. The relays in file order; nothing when the fetch failed
  // (no connection, HTTP error status, cancelled).
  std::optional<QList<TJamObject>> FetchRelays(const std::atomic<bool>* cancel = nullptr) const;

  // Worker thread. The setup wizard's relay list: offered relays only, least
  // congested first, each as "host:port [Jam:n]"; nothing when the fetch failed.
  std::optional<QList<relay_list::TRelayChoice>> FetchWizardChoices(
      const std::atomic<bool>* cancel = nullptr) const;

  // Worker thread. The programme index, asked for with the deflate and gzip
  // codings and inflated by the response's Content-Encoding; nothing when the
  // fetch failed or the body could not be inflated.
  std::optional<QList<TLadioRecord>> FetchIndex(const std::atomic<bool>* cancel = nullptr) const;

  // Why the last fetch failed, as a message to show; empty after a success
  // and after failures nobody needs told of (no connection, cancelled).
  QString LastError() const { return FLastError; }

  // Caps enforced while the bodies arrive, and on the inflated index.
  static constexpr qint64 kMaxRelayList = 4 * 1024 * 1024;
  static constexpr qint64 kMaxIndex = 16 * 1024 * 1024;

 private:
  QString FHost;
  mutable QString FLastError;
};
