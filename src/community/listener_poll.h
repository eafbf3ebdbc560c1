#pragma once
// One listener poll at a time on a worker thread. By server type:
// - SHOUTcast: the server's "admin.cgi?mode=viewxml" statistics.
// - Icecast 2 / Ladio: the Ladio programme index; when the own programme is
//   listed, its CLN/CLNS/MAX. When it is not (an Icecast 2 server outside the
//   directory), the server's own pages instead: "/status-json.xsl" for the
//   current and peak counts, and the mount's "/admin/listclients" (open to
//   the source credentials) for the listeners seen since the broadcast began.
// Results reach the owner's thread as queued Delivered signals, in order; the
// worker never waits on that thread, so destroying the poll (which cancels
// and joins the worker) cannot deadlock.

#include <QObject>
#include <QSet>
#include <atomic>
#include <mutex>
#include <thread>

#include "community/monitor_broadcast.h"
#include "community/monitor_message.h"

class TListenerPoll : public QObject {
  Q_OBJECT
 public:
  explicit TListenerPoll(QObject* parent = nullptr);
  ~TListenerPoll() override;

  // Owner's thread. Starts a poll; false when one is still running (the
  // request is dropped) or in offline mode (nothing is polled).
  bool Start(const TListenerPollSnapshot& snapshot);
  bool Running() const { return FRunning.load(); }
  // Owner's thread: a new broadcast begins; forget the listeners seen so far.
  void ResetBroadcast();
  // Owner's thread: cancels a running poll and waits until its thread ended.
  void TerminateAndWait();

 signals:
  void Delivered(const TMonitorMessage& message);
  // After the last message of a poll (also one that ended early).
  void Finished();
  // A reply was refused (over its size cap, or not readable): the message to show.
  void Failed(const QString& message);

 private:
  void Run(TListenerPollSnapshot snapshot);                     // worker thread
  void RunShoutcast(const TMonitorBroadcast& b);                // worker thread
  void RunLadio(const TListenerPollSnapshot& s);                // worker thread
  void RunIcecast(const TMonitorBroadcast& b);                  // worker thread
  void Post(int w, qint32 v, const TLadioRecord& record = {});  // worker thread
  void PostFailure(const QString& message);                     // worker thread

  std::thread FThread;
  std::atomic<bool> FRunning{false};
  std::atomic<bool> FCancel{false};
  std::mutex FSeenLock;
  QSet<qint64> FSeenIds;  // Icecast listener IDs seen during this broadcast
  qint32 FPeakSeen = 0;
};
