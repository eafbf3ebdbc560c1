// libpavona against the lame program on the same minute of 44.1 kHz stereo at
// 128 kbit/s, measured in one run, and the cost of one worker round trip.
//
//   build/bench/bench_pavona
// EncodeMinute reports speed_vs_lame = lame's time / ours (>= 1: we are as
// fast) in wall time, and cpu_vs_lame, the same in CPU time (ours: this
// process, whose only busy thread is the library's worker; lame: the reaped
// child), which a busy shared machine disturbs far less. RoundTrip is one
// Encode call that converts nothing.

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/resource.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <cstring>

#include "pavona/pavona.h"

namespace {

constexpr int kSeconds = 60;
constexpr int kBlock = 3528;  // one 20 ms capture block, as on air

struct Library {
  void* handle = nullptr;
  TPavonaInitialize Initialize = nullptr;
  TPavonaEncode Encode = nullptr;
  TPavonaEncodeFinish EncodeFinish = nullptr;
  TPavonaFinalize Finalize = nullptr;

  Library() {
    const QByteArray path = QByteArray(TAVIREL_PROGRAM_DIR) + "/libpavona.so";
    handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return;
    Initialize = reinterpret_cast<TPavonaInitialize>(dlsym(handle, "Initialize"));
    Encode = reinterpret_cast<TPavonaEncode>(dlsym(handle, "Encode"));
    EncodeFinish = reinterpret_cast<TPavonaEncodeFinish>(dlsym(handle, "EncodeFinish"));
    Finalize = reinterpret_cast<TPavonaFinalize>(dlsym(handle, "Finalize"));
  }
  ~Library() {
    if (Finalize) Finalize(nullptr, nullptr);
    if (handle) dlclose(handle);
  }
  bool Ok() const { return Initialize && Encode && EncodeFinish && Finalize; }

  bool Start() {
    WAVEFORMATEX pcm{};
    pcm.wFormatTag = WAVE_FORMAT_PCM;
    pcm.nChannels = 2;
    pcm.nSamplesPerSec = 44100;
    pcm.nBlockAlign = 4;
    pcm.nAvgBytesPerSec = 176400;
    pcm.wBitsPerSample = 16;
    MPEGLAYER3WAVEFORMAT mp3{};
    mp3.wfx.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    mp3.wfx.nChannels = 2;
    mp3.wfx.nSamplesPerSec = 44100;
    mp3.wfx.nAvgBytesPerSec = 128 * 125;
    mp3.wfx.nBlockAlign = 1;
    mp3.wfx.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
    mp3.wID = MPEGLAYER3_ID_MPEG;
    mp3.nFramesPerBlock = 1;
    return Initialize(&pcm, &mp3) == 1;
  }
};

// Music-like input: two tones and a little noise, so the encoder works as it
// does on air rather than on silence.
const QByteArray& Minute() {
  static const QByteArray pcm = [] {
    const int frames = 44100 * kSeconds;
    QByteArray b(frames * 4, Qt::Uninitialized);
    auto* s = reinterpret_cast<int16_t*>(b.data());
    uint32_t x = 1;
    for (int i = 0; i < frames; ++i) {
      x = x * 1664525u + 1013904223u;
      const double noise = static_cast<int32_t>(x >> 16) / 65536.0 * 800.0;
      s[2 * i] = static_cast<int16_t>(9000 * std::sin(i * 0.0627) + noise);
      s[2 * i + 1] = static_cast<int16_t>(7000 * std::sin(i * 0.1571) - noise);
    }
    return b;
  }();
  return pcm;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// User + system CPU seconds of this process or of its reaped children.
double CpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void EncodeMinute(benchmark::State& state) {
  Library lib;
  const QString lame = QStandardPaths::findExecutable("lame");
  QTemporaryDir dir;
  const QString input = dir.filePath("in.raw"), output = dir.filePath("out.mp3");
  {
    QFile f(input);
    f.open(QIODevice::WriteOnly);
    f.write(Minute());
  }
  if (!lib.Ok() || lame.isEmpty()) {
    state.SkipWithError("libpavona.so or lame missing");
    return;
  }
  const QByteArray& pcm = Minute();
  double ours = 0, theirs = 0, oursCpu = 0, theirsCpu = 0;
  int64_t bytes = 0;
  for (auto _ : state) {
    const double c0 = CpuSeconds(RUSAGE_SELF);
    const auto t0 = std::chrono::steady_clock::now();
    if (!lib.Start()) {
      state.SkipWithError("Initialize failed");
      return;
    }
    for (int off = 0; off < pcm.size(); off += kBlock) {
      void* out = nullptr;
      int32_t n = 0;
      lib.Encode(pcm.constData() + off, std::min(kBlock, static_cast<int>(pcm.size()) - off), &out, &n);
      bytes += n;
    }
    void* out = nullptr;
    int32_t n = 0;
    bytes += lib.EncodeFinish(&out, &n);
    const auto t1 = std::chrono::steady_clock::now();
    oursCpu += CpuSeconds(RUSAGE_SELF) - c0;
    const double l0 = CpuSeconds(RUSAGE_CHILDREN);

    QProcess p;
    p.start(lame, {"--quiet", "-r", "-s", "44.1", "--bitwidth", "16", "--signed", "--little-endian", "-m", "j",
                   "-b", "128", "-t", input, output});
    p.waitForFinished(-1);
    const auto t2 = std::chrono::steady_clock::now();
    theirsCpu += CpuSeconds(RUSAGE_CHILDREN) - l0;
    ours += Seconds(t1 - t0);
    theirs += Seconds(t2 - t1);
    state.SetIterationTime(Seconds(t1 - t0));
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["ours_x_realtime"] = kSeconds * iterations / ours;
  state.counters["lame_x_realtime"] = kSeconds * iterations / theirs;
  state.counters["speed_vs_lame"] = theirs / ours;
  state.counters["cpu_vs_lame"] = oursCpu > 0 ? theirsCpu / oursCpu : 0.0;
  state.counters["mp3_bytes"] = benchmark::Counter(static_cast<double>(bytes) / iterations);
}
BENCHMARK(EncodeMinute)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// One Encode call that converts nothing: the worker round trip alone.
void RoundTrip(benchmark::State& state) {
  Library lib;
  if (!lib.Ok() || !lib.Start()) {
    state.SkipWithError("libpavona.so missing");
    return;
  }
  for (auto _ : state) {
    void* out = nullptr;
    int32_t n = 0;
    lib.Encode(nullptr, 0, &out, &n);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(RoundTrip)->Unit(benchmark::kMicrosecond);

// One capture block through the library: round trip plus encoding.
void CaptureBlock(benchmark::State& state) {
  Library lib;
  if (!lib.Ok() || !lib.Start()) {
    state.SkipWithError("libpavona.so missing");
    return;
  }
  const QByteArray& pcm = Minute();
  int off = 0;
  for (auto _ : state) {
    void* out = nullptr;
    int32_t n = 0;
    lib.Encode(pcm.constData() + off, kBlock, &out, &n);
    off = (off + kBlock) % (pcm.size() - kBlock);
  }
}
BENCHMARK(CaptureBlock)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
