#pragma once
// Counters and texts of the once-a-second throughput display while on air.

#include <QString>
#include <cstdint>

class TThroughputMeter {
 public:
  struct TTick {
    int progress1;      // activity indicator, 0..99
    int progress2;      // bytes sent in the last second
    QString speedText;  // "%.03f kbps"
    QString statusText; // "Total of %.04f MB sent"
  };

  // Main thread, from the socket's send counter.
  void AddSent(int64_t bytes) { SendSize += static_cast<int32_t>(bytes); }

  // One tick of the display; `tickMs` is the current millisecond tick count.
  TTick Tick(uint32_t tickMs);

  // What the stop resets: the bars (the labels are reset by the window).
  // SentAll keeps counting across broadcasts.
  void ResetBars() { FProgress1 = 0; }

  int32_t SendSize = 0;      // bytes since the last tick
  int32_t SentAll = 0;       // bytes in total
  uint32_t TransferTaken = 0;

 private:
  int FProgress1 = 0;
};
