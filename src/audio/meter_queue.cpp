/*
 * Copies exactly the requested bytes out of the meter queue's oldest blocks, dropping each block
 * that is used up.
 */
#include "audio/meter_queue.h"

#include <algorithm>
#include <cstring>

bool GatherMeterBytes(TMeterQueue& queue, char* out, int len) {
  int got = 0;
  while (got < len) {
    if (queue.empty()) return false;
    QByteArray& head = queue.front();
    const int want = len - got;
    const int n = std::min(want, static_cast<int>(head.size()));
    std::memcpy(out + got, head.constData(), n);
    got += n;
    // A block exactly as long as the missing rest stays behind as an empty head; the next call
    // pops it, because it yields 0 bytes.
    if (n < want)
      queue.pop_front();
    else
      head.remove(0, n);
  }
  return true;
}
