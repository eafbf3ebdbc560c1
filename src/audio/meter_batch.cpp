#include "audio/meter_batch.h"

bool TMeterBatch::Add(const void* data, size_t bytes, QByteArray& out) {
  if (FPending.isEmpty() && bytes >= FBytes) {
    out = QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(bytes));
    return true;
  }
  if (FPending.capacity() < static_cast<qsizetype>(FBytes)) FPending.reserve(static_cast<qsizetype>(FBytes));
  FPending.append(static_cast<const char*>(data), static_cast<qsizetype>(bytes));
  if (static_cast<size_t>(FPending.size()) < FBytes) return false;
  // The full batch travels with the message; the next one gets a new buffer.
  out = std::move(FPending);
  FPending = QByteArray();
  return true;
}
