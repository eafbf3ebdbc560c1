#pragma once
// The main-thread message sink. Producers on any thread (record callback,
// encoder output threads) Post a message number with a block; the block travels
// inside a posted Qt event, so its ownership passes with the message and it is
// freed when the event is (after handling, or unhandled at shutdown). The
// handlers run on the thread this object lives on: the main thread.

#include <QObject>
#include <atomic>
#include <functional>
#include <mutex>

#include "app/sink_host.h"
#include "app/sink_state.h"
#include "encode/sink_port.h"

class TThreadSyncs : public QObject, public TSinkPort {
  Q_OBJECT
 public:
  // state and host must outlive this object.
  TThreadSyncs(TSinkState* state, TSinkHost* host, QObject* parent = nullptr);
  ~TThreadSyncs() override;

  // Any thread. Never waits for the main thread. A no-op after Close.
  void Post(uint32_t message, QByteArray block) override;

  // Encoded data skips the main thread: each block goes to `route` on the
  // posting thread, in the order of the posts, so nothing the window does can
  // delay a byte on its way to the server. Set before producers start; an
  // empty route delivers through the host on the main thread again.
  using TEncodedRoute = std::function<void(const QByteArray&)>;
  void SetEncodedDataRoute(TEncodedRoute route);

  // Main thread, at shutdown: later posts are dropped. Messages already queued
  // are still handled when the event loop runs.
  void Close();

  // True while a message is being handled (re-entrancy indicator).
  bool Running() const { return FRun; }

 protected:
  bool event(QEvent* e) override;

 private:
  void WndProc(uint32_t message, const QByteArray& block);
  void EncodedData(const QByteArray& block);
  void MeterCopy(const QByteArray& block);
  void LiveMeter(const QByteArray& block);
  void SkypeMeter(const QByteArray& block);
  void VMixMeter(const QByteArray& block);
  void SkypeBlock(const QByteArray& block);
  void RecordingData(const QByteArray& block);

  TSinkState* FState;
  TSinkHost* FHost;
  std::mutex FPostLock;  // orders posts (and routed blocks); nothing is posted to a closing sink
  TEncodedRoute FEncodedRoute;  // guarded by FPostLock
  bool FClosed = false;
  bool FRun = false;
  bool FDone = true;
  bool FExclusive = false;
};
