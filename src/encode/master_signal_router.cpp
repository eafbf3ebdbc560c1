/*
 * Passes each master PCM block to the attached encoder input and WAVE sink under one lock, so a
 * swap never overlaps a write.
 */
#include "encode/master_signal_router.h"

void TMasterSignalRouter::WritePcm(const void* data, size_t bytes) {
  std::lock_guard lock(FLock);
  if (FEncoder) FEncoder->WritePcm(data, bytes);
  if (FWave) FWave->WritePcm(data, bytes);
}

void TMasterSignalRouter::SetEncoderInput(TPcmSink* sink) {
  std::lock_guard lock(FLock);
  FEncoder = sink;
}

void TMasterSignalRouter::SetWaveLog(TPcmSink* sink) {
  std::lock_guard lock(FLock);
  FWave = sink;
}
