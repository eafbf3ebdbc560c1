#include "audio/meter_queue.h"

#include <algorithm>
#include <cstring>

void TMeterQueue::Append(QByteArray block) {
  if (FBlocks.size() > 2) FBlocks.pop_front();
  FBlocks.push_back({std::move(block), 0});
}

bool TMeterQueue::Gather(char* out, int len) {
  int got = 0;
  while (got < len) {
    if (FBlocks.empty()) return false;
    Block& head = FBlocks.front();
    const int want = len - got;
    const int n = std::min(want, static_cast<int>(head.bytes.size()) - head.position);
    std::memcpy(out + got, head.bytes.constData() + head.position, n);
    head.position += n;
    got += n;
    if (n < want) FBlocks.pop_front();
  }
  return true;
}

int TMeterQueue::PendingBytes() const {
  int n = 0;
  for (const Block& b : FBlocks) n += static_cast<int>(b.bytes.size()) - b.position;
  return n;
}
