#pragma once
// Runs one title update at a time on its own thread. A request made while one
// is running is dropped. A title the server refused because the source was
// not there yet (400) is tried again shortly; a refusal that stays is handed
// to the owner (SetOnAnswered) so that it can be shown. With `tls` in the
// snapshot the request goes over TLS, trusted by the same rule as the source
// connection (the system's authorities, or the pinned certificate).

#include <QByteArray>
#include <atomic>
#include <functional>

#include "net/meta_update_request.h"
#include "platform/bounded_worker.h"

class TMetaUpdater {
 public:
  TMetaUpdater() = default;
  ~TMetaUpdater();
  TMetaUpdater(const TMetaUpdater&) = delete;
  TMetaUpdater& operator=(const TMetaUpdater&) = delete;

  // Main thread. Returns false when an update is still running (the request
  // is dropped) or when there is nothing to send to (off air, offline mode).
  bool Send(const TMetaUpdateSnapshot& snapshot);

  bool Running() const { return FWorker.Busy(); }

  // Main thread: asks a running update to stop and waits until it has.
  void TerminateAndWait();

  // Called on the worker thread with the request bytes once they were written
  // (or with an empty array when the server could not be reached). For tests and logs.
  void SetOnFinished(std::function<void(const QByteArray&)> callback) { FOnFinished = std::move(callback); }
  // Called on the worker thread with the HTTP status of the last try of each
  // update (0 when the server gave none), so that a refusal can be shown.
  void SetOnAnswered(std::function<void(int status)> callback) { FOnAnswered = std::move(callback); }

 private:
  void Run(const TMetaUpdateSnapshot& snapshot);  // worker thread
  // One request on the worker thread: true when it was written; *status is
  // the server's HTTP status, 0 when there was none.
  bool Exchange(const TMetaUpdateSnapshot& snapshot, const QByteArray& request, int* status);
  // The same over TLS on the connected socket `fd` (owned by the caller):
  // the request is written, the reply's first bytes land in *reply.
  bool ExchangeTls(const TMetaUpdateSnapshot& snapshot, int fd, const QByteArray& request, QByteArray* reply);

  std::atomic<bool> FTerminate{false};
  std::function<void(const QByteArray&)> FOnFinished;
  std::function<void(int)> FOnAnswered;
  // One update at a time: the one in hand counts, so a second is refused
  // until it has finished. Last: its thread uses the members above.
  TBoundedWorker<TMetaUpdateSnapshot> FWorker{1, nullptr, true};
};
