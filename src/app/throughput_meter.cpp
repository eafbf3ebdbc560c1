#include "app/throughput_meter.h"

TThroughputMeter::TTick TThroughputMeter::Tick(uint32_t tickMs) {
  FProgress1 += 15;
  if (FProgress1 >= 100) FProgress1 = 0;
  // 32-bit wrap as the counter has always had; done unsigned to stay defined.
  SentAll = static_cast<int32_t>(static_cast<uint32_t>(SentAll) + static_cast<uint32_t>(SendSize));
  TTick t{FProgress1, SendSize, QString::asprintf("%.03f kbps", SendSize * 8.0 / 1024.0),
          QString::asprintf("Total of %.04f MB sent", SentAll / 1048576.0)};
  SendSize = 0;
  TransferTaken = tickMs;
  return t;
}
