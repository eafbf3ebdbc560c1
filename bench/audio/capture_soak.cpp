// Capture soak: a private sound server, a tone written into its FIFO source,
// the full audio system capturing for the given number of seconds. Counts the
// blocks that reach the chain and checks each master block carries the tone.
// Not part of the test run; bench/capture_soak.sh builds it under the
// sanitizers and runs it.
#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "audio/audio_system.h"
#include "encode/sink_port.h"
#include "support/pulse_daemon.h"

namespace {
class CountingSink : public TSinkPort {
 public:
  void Post(uint32_t message, QByteArray block) override {
    if (message != SinkMessage::MeterCopy) return;
    ++blocks;
    if (block.size() != 17640) ++wrongSize;
    auto* s = reinterpret_cast<const int16_t*>(block.constData());
    int peak = 0;
    for (qsizetype i = 0; i < block.size() / 2; ++i) peak = std::max(peak, std::abs(int(s[i])));
    if (std::abs(peak - 16384) > 400) ++notTone;
  }
  std::atomic<uint64_t> blocks{0}, wrongSize{0}, notTone{0};
};
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 600;
  PulseDaemon pulse;
  if (!pulse.Start()) {
    std::fprintf(stderr, "soak: %s\n", qPrintable(pulse.Error()));
    return 2;
  }
  CountingSink sink;
  uint64_t fed = 0;
  {
    TAudioSystem audio;
    audio.Chain().SetSink(&sink);
    audio.ReloadDevices();
    audio.OpenDevice(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pulse.StartFeeding("mic", PulseDaemon::Tone(1000, 0.5));
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fed = pulse.FramesFed("mic");
    pulse.StopFeeding("mic");
    std::printf("soak: %.0f s, %llu blocks (%.1f per second), %llu frames fed = %.1f blocks, "
                "%llu of wrong size, %llu without the tone\n",
                elapsed, (unsigned long long)sink.blocks.load(), sink.blocks.load() / elapsed,
                (unsigned long long)fed, fed / 4410.0, (unsigned long long)sink.wrongSize.load(),
                (unsigned long long)sink.notTone.load());
  }
  pulse.Stop();
  // The first block or two may start mid-tone; everything after must carry it.
  return sink.wrongSize == 0 && sink.notTone <= 2 && sink.blocks + 5 >= fed / 4410 ? 0 : 1;
}
