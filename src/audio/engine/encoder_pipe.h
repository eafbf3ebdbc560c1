#pragma once
// A command-line encoder run as a child process: raw PCM goes to its standard
// input, its standard output comes back through a callback.
//
// Threads: WritePcm may be called from any thread (the capture thread) and
// never waits: while nothing is queued it writes straight into the child's
// input (non-blocking, so a block reaches the encoder without a thread hop),
// and what the pipe does not take is queued for a writer thread, which feeds
// the child in order; a reader thread reads
// stdout and stderr, calls the output callback and reaps the child. Start,
// Stop and the destructor belong to one controlling thread (the main thread).
//
// The program is started from an argument list, never through a shell.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "encode/pcm_sink.h"
#include "platform/bounded_worker.h"
#include "platform/unique_handle.h"

class TEncoderPipe : public TPcmSink {
 public:
  // How the child ended, reported once from the reader thread.
  struct ExitInfo {
    int ExitCode = -1;       // exit status, or -1 when a signal ended it
    int Signal = 0;          // the signal that ended it, 0 if none
    bool Requested = false;  // Stop had been called: an expected end
    std::string ErrorTail;   // the last lines the program wrote to stderr
  };
  using OutputCallback = std::function<void(const uint8_t* data, size_t bytes)>;
  using ExitCallback = std::function<void(const ExitInfo& info)>;

  // Queued input beyond this is dropped (counted in DroppedBytes) rather than
  // letting a stalled encoder eat the memory.
  static constexpr size_t kMaxQueuedBytes = 16u << 20;

  TEncoderPipe() = default;
  ~TEncoderPipe() override;
  TEncoderPipe(const TEncoderPipe&) = delete;
  TEncoderPipe& operator=(const TEncoderPipe&) = delete;

  // Starts `program` with `args` (without the program name). Both callbacks
  // run on the reader thread. False, with ErrorText(), when the program could
  // not be started; no callback is called then. A running child is stopped first.
  bool Start(const std::string& program, const std::vector<std::string>& args, OutputCallback onOutput,
             ExitCallback onExit = {});

  // Any thread. Hands the block on (or queues a copy); never waits on the child.
  void WritePcm(const void* data, size_t bytes) override;
  // The input size the program reads before it can encode anything (lame:
  // one frame of 1,152 stereo frames, 4,608 bytes); 0 = none. Blocks are then
  // handed over in whole units, the rest at Stop. Set before Start.
  void SetInputUnit(size_t bytes) { FInputUnit = bytes; }

  // Writes what is still queued, closes the child's input, delivers the rest of
  // its output and reaps it. A child that does not finish within `timeout`
  // per stage is terminated. No callback is called after Stop returns.
  void Stop(std::chrono::milliseconds timeout = std::chrono::seconds(5));

  bool Started() const { return FStarted; }
  // The child has been started and has not ended yet.
  bool Running() const { return FRunning.load(); }
  pid_t Pid() const { return FPid; }
  std::string ErrorText() const;
  uint64_t DroppedBytes() const { return FDropped.load() + FWriter.Dropped(); }
  uint64_t WrittenBytes() const { return FWritten.load(); }
  // Bytes the encoder has written to its output since Start.
  uint64_t OutputBytes() const { return FOutput.load(); }

 private:
  bool WriteBlock(const TByteBlock& block);  // writer thread
  void WriteLocked(const uint8_t* data, size_t bytes);  // FDirectLock held
  void ReaderLoop();
  void Reap();
  void SignalChild(int sig);
  void Cleanup();

  std::string FProgram;
  OutputCallback FOnOutput;
  ExitCallback FOnExit;
  pid_t FPid = -1;
  bool FStarted = false;
  TUniqueFd FIn, FOut, FErr;

  std::thread FReader;
  mutable std::mutex FLock;
  std::condition_variable FWake;
  bool FReaderDone = false;
  bool FReaped = false;
  int FReapedStatus = 0;
  std::string FError;

  std::atomic<bool> FRunning{false};
  std::atomic<bool> FInputBroken{false};
  std::atomic<bool> FStopRequested{false};
  std::atomic<uint64_t> FDropped{0};  // beyond what the writer queue refused or dropped
  std::atomic<uint64_t> FWritten{0};
  std::atomic<uint64_t> FOutput{0};

  // Orders direct writes against the writer thread: a direct write happens
  // only while FBacklog (bytes handed to the writer and not yet written) is 0.
  std::mutex FDirectLock;
  bool FDirectOpen = false;  // guarded by FDirectLock: the input may be written directly
  std::atomic<size_t> FBacklog{0};
  size_t FInputUnit = 0;
  std::vector<uint8_t> FUnitBuffer;  // guarded by FDirectLock: less than one unit

  // Feeds the child's input; closes it when the writer ends. Last: its thread
  // uses the members above.
  TBoundedWorker<TByteBlock> FWriter{kMaxQueuedBytes, ByteBlockSize};
};
