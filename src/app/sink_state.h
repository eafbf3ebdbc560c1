#pragma once
// The main window's fields that the message sink writes on the main thread and
// the meters, the Internal page and shutdown read. Owned by the main window.
//
// Only SyncCounter and the mirrored control values are touched by other
// threads (the record callback increments SyncCounter; page change handlers
// write the volume positions), hence the atomics.

#include <QByteArray>
#include <atomic>
#include <cstdint>
#include <deque>

#include "encode/memory_queue.h"

struct TSinkState {
  static constexpr int kRecordingDataSize = 1 << 20;  // 1 MiB
  static constexpr int kMeterQueueKeep = 2;           // the oldest entry goes when more are queued

  // Copies of the processed master buffer, newest last; drained by the meter timer.
  std::deque<QByteArray> MeterQueue;
  // Peak values of the Internal page's meters.
  double AboutLive = 0;
  double AboutSkype = 0;
  double AboutMix = 0;
  // Last processed capture buffer (16-bit samples), for the scope. Only the
  // first RecordingDataBytes are ever read, so the rest is left unwritten:
  // pages never written are never made resident.
  QByteArray RecordingData = QByteArray(kRecordingDataSize, Qt::Uninitialized);
  int32_t RecordingDataBytes = 0;
  // Call audio received on the main thread, read by the record callback's feeder.
  TMemoryQueue SkypeQueue;
  // Capture buffers whose countdown message the main thread has not handled yet.
  std::atomic<int32_t> SyncCounter{0};

  // Mirrors of controls the sink reads (written by the pages on the main thread).
  std::atomic<bool> InternalShowing{false};  // the Internal page is the visible page
  std::atomic<int> VolumeLivePosition{0};    // Advance page track bars (negated gain)
  std::atomic<int> VolumeSkypePosition{0};
  std::atomic<int> VolumeVMixPosition{0};
};
