#pragma once
// A private PulseAudio daemon for tests: its own runtime directory, a null sink
// "loop" and FIFO-fed recording sources ("mic" and any extra names), reachable
// only through its own unix socket. Start() also points this process's
// libpulse clients at it (PULSE_SERVER). The daemon is a child of this
// process, stopped by its PID and reaped on every path (destructor included).
//
// A FIFO source has no clock: it delivers exactly what is written, at the
// writer's pace. Connect the recorder first, then feed with StartFeeding,
// which writes at real-time pace on its own thread.
//
//   PulseDaemon pulse;
//   ASSERT_TRUE(pulse.Start()) << pulse.Error();
//   pulse.StartFeeding("mic", PulseDaemon::Tone(1000.0, 0.5));

#include <sys/types.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <thread>

class PulseDaemon {
 public:
  // Fills `frames` stereo frames; `first` counts frames since feeding began.
  using Generator = std::function<void(int16_t* interleaved, size_t frames, uint64_t first)>;

  explicit PulseDaemon(QStringList extraSources = {});
  ~PulseDaemon();
  PulseDaemon(const PulseDaemon&) = delete;
  PulseDaemon& operator=(const PulseDaemon&) = delete;

  // Starts the daemon and waits (≤ 5 s) until it accepts clients.
  bool Start();
  // Stops the feeders, then the daemon (SIGTERM, SIGKILL after 3 s), and reaps it.
  void Stop();
  bool Running() const { return FPid > 0; }
  pid_t Pid() const { return FPid; }
  QString Error() const { return FError; }
  QString ServerAddress() const;  // "unix:/…/native"
  QString FifoPath(const QString& source) const;

  // Writes the generator's sound into the source's FIFO at real-time pace
  // (10 ms chunks) until StopFeeding or Stop. A full FIFO (no recorder) drops
  // chunks instead of blocking the thread.
  void StartFeeding(const QString& source, Generator generator);
  void StopFeeding(const QString& source);
  // Frames written into the source's FIFO so far.
  uint64_t FramesFed(const QString& source) const;

  // A sine tone at `amplitude` of full scale on both channels.
  static Generator Tone(double hz, double amplitude);

 private:
  struct Feeder;
  QTemporaryDir FDir;
  QStringList FSources;
  pid_t FPid = -1;
  QString FError;
  std::map<QString, std::unique_ptr<Feeder>> FFeeders;
};
