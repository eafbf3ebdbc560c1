/*
 * Carries messages from producer threads to the main thread. Post wraps a message number and a
 * block in a private event type and queues it. event unwraps it, and WndProc dispatches by number
 * to handlers that update the shared sink state or call the host. Encoded data can instead go
 * through a route called on the posting thread. One mutex serialises posts, route changes and
 * Close.
 */
#include "app/thread_syncs.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Registered once at start-up, so event can tell sink messages from every other event this object
// receives.
const QEvent::Type kSinkEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

class TSinkEvent : public QEvent {
 public:
  TSinkEvent(uint32_t message, QByteArray block)
      : QEvent(kSinkEventType), Message(message), Block(std::move(block)) {}
  const uint32_t Message;
  const QByteArray Block;
};

// Largest absolute 16-bit sample value over every `stride`-th sample starting at `first`.
int Peak(const QByteArray& block, int first, int stride) {
  const int count = static_cast<int>(block.size() / 2);
  int peak = 0;
  // A stride of 2 from 0 or 1 picks the left or right channel of interleaved stereo; a stride of 1
  // scans every sample. A trailing odd byte is ignored.
  for (int i = first; i < count; i += stride) {
    int16_t s;
    std::memcpy(&s, block.constData() + 2 * i, 2);
    peak = std::max(peak, std::abs(static_cast<int>(s)));
  }
  return peak;
}

}  // namespace

TThreadSyncs::TThreadSyncs(TSinkState* state, TSinkHost* host, QObject* parent)
    : QObject(parent), FState(state), FHost(host) {}

TThreadSyncs::~TThreadSyncs() { Close(); }

void TThreadSyncs::Post(uint32_t message, QByteArray block) {
  std::lock_guard<std::mutex> lock(FPostLock);
  if (FClosed) return;
  // The route is called while the lock is held, so routed blocks reach it one at a time in post
  // order; an empty encoded block is dropped here.
  if (message == SinkMessage::EncodedData && FEncodedRoute) {
    if (!block.isEmpty()) FEncodedRoute(block);
    return;
  }
  QCoreApplication::postEvent(this, new TSinkEvent(message, std::move(block)));
}

void TThreadSyncs::SetEncodedDataRoute(TEncodedRoute route) {
  std::lock_guard<std::mutex> lock(FPostLock);
  FEncodedRoute = std::move(route);
}

void TThreadSyncs::Close() {
  std::lock_guard<std::mutex> lock(FPostLock);
  FClosed = true;
}

bool TThreadSyncs::event(QEvent* e) {
  if (e->type() != kSinkEventType) return QObject::event(e);
  const auto* m = static_cast<const TSinkEvent*>(e);
  FExclusive = true;
  FRun = true;
  FDone = false;
  WndProc(m->Message, m->Block);
  FRun = false;
  FDone = true;
  FExclusive = false;
  return true;
}

void TThreadSyncs::WndProc(uint32_t message, const QByteArray& block) {
  switch (message) {
    case SinkMessage::EncodedData: EncodedData(block); break;
    case SinkMessage::MeterCopy: MeterCopy(block); break;
    case SinkMessage::LiveMeter: LiveMeter(block); break;
    case SinkMessage::SkypeMeter: SkypeMeter(block); break;
    case SinkMessage::VMixMeter: VMixMeter(block); break;
    case SinkMessage::SkypeBlock: SkypeBlock(block); break;
    case SinkMessage::RecordingData: RecordingData(block); break;
    // Posted events are handled in posting order, so this decrement comes only after every message
    // posted before it has been handled.
    case SinkMessage::SyncCountdown: FState->SyncCounter.fetch_sub(1); break;
    default: break;
  }
}

void TThreadSyncs::EncodedData(const QByteArray& block) {
  if (block.isEmpty()) return;
  try {
    FHost->DeliverEncoded(block);
  } catch (...) {
    // The sink keeps running; the main window ends the broadcast.
    FHost->ErrorProc(std::current_exception());
  }
}

void TThreadSyncs::MeterCopy(const QByteArray& block) {
  auto& queue = FState->MeterQueue;
  // Once more than kMeterQueueKeep blocks are held, each new copy first drops the oldest. With
  // only this method adding, the queue stays at kMeterQueueKeep + 1.
  if (static_cast<int>(queue.size()) > TSinkState::kMeterQueueKeep) queue.pop_front();
  queue.push_back(block);
}

void TThreadSyncs::LiveMeter(const QByteArray& block) {
  if (!FState->InternalShowing) return;
  const double left = Peak(block, 0, 2);
  const double right = Peak(block, 1, 2);
  // Example: a left peak of 1000, a right peak of 3000 and a position of -500 give 2000 × 500 /
  // 1000 = 1000.
  FState->AboutLive = (left + right) / 2 * -FState->VolumeLivePosition.load() / 1000.0;
}

void TThreadSyncs::SkypeMeter(const QByteArray& block) {
  if (!FState->InternalShowing) return;
  FState->AboutSkype = Peak(block, 0, 1) * -FState->VolumeSkypePosition.load() / 1000.0;
}

void TThreadSyncs::VMixMeter(const QByteArray& block) {
  if (!FState->InternalShowing) return;
  FState->AboutMix = Peak(block, 0, 1) * -FState->VolumeVMixPosition.load() / 1000.0;
}

void TThreadSyncs::SkypeBlock(const QByteArray& block) {
  if (block.isEmpty()) {
    FState->SkypeQueue.Clear();
    return;
  }
  FState->SkypeQueue.Write(block.constData(), static_cast<int32_t>(block.size()));
}

void TThreadSyncs::RecordingData(const QByteArray& block) {
  // A block larger than the buffer keeps its first MiB rather than overrunning it.
  const int bytes = static_cast<int>(std::min<qsizetype>(block.size(), TSinkState::kRecordingDataSize));
  std::memcpy(FState->RecordingData.data(), block.constData(), bytes);
  FState->RecordingDataBytes = bytes;
}
