#include "audio/engine/encoder_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "audio/engine/thread_priority.h"
#include "platform/ignore_sigpipe.h"

extern char** environ;

namespace {

// A close-on-exec pipe whose ends are above the standard descriptors, so that
// the dup2 calls in the child never meet a descriptor that is already in place.
bool MakePipe(TUniqueFd ends[2]) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  ends[0].Reset(fds[0]);
  ends[1].Reset(fds[1]);
  for (int i = 0; i < 2; ++i) {
    TUniqueFd& end = ends[i];
    if (end.Get() > 2) continue;
    end.Reset(fcntl(end.Get(), F_DUPFD_CLOEXEC, 3));  // the low descriptor closes
    if (!end) return false;
  }
  return true;
}

std::string Errno(const char* what, int err) { return std::string(what) + ": " + std::strerror(err); }

}  // namespace

TEncoderPipe::~TEncoderPipe() { Stop(); }

std::string TEncoderPipe::ErrorText() const {
  std::lock_guard lock(FLock);
  return FError;
}

bool TEncoderPipe::Start(const std::string& program, const std::vector<std::string>& args, OutputCallback onOutput,
                         ExitCallback onExit) {
  Stop();
  IgnoreSigpipe();
  {
    std::lock_guard lock(FLock);
    FError.clear();
    FReaderDone = FReaped = false;
  }
  FInputBroken = false;
  FStopRequested = false;
  FDropped = 0;
  FWritten = 0;
  FOutput = 0;
  FProgram = program;
  FOnOutput = std::move(onOutput);
  FOnExit = std::move(onExit);

  if (access(program.c_str(), X_OK) != 0) {
    std::lock_guard lock(FLock);
    FError = Errno(program.c_str(), errno);
    return false;
  }
  TUniqueFd in[2], out[2], err[2];
  if (!MakePipe(in) || !MakePipe(out) || !MakePipe(err)) {
    std::lock_guard lock(FLock);
    FError = Errno("pipe", errno);
    return false;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0].Get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1].Get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1].Get(), STDERR_FILENO);
  // Nothing else of ours reaches the encoder, close-on-exec or not.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);  // we ignore it; the encoder should not inherit that
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  // Its own process group: a terminal's Ctrl+C reaches us, and we stop it in order.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // The child's ends are the child's alone now.
  in[0].Reset();
  out[1].Reset();
  err[1].Reset();
  if (rc != 0) {
    std::lock_guard lock(FLock);
    FError = Errno(program.c_str(), rc);
    return false;
  }
  FPid = pid;
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(pid), -10);  // refused without the right: normal priority
  FIn = std::move(in[1]);
  FOut = std::move(out[0]);
  FErr = std::move(err[0]);
  {
    std::lock_guard lock(FLock);
    FStarted = true;
  }
  FRunning = true;
  // Non-blocking input: the capture thread's direct writes must never wait;
  // the writer thread waits for room with poll instead.
  ::fcntl(FIn.Get(), F_SETFL, ::fcntl(FIn.Get(), F_GETFL) | O_NONBLOCK);
  FBacklog = 0;
  {
    std::lock_guard direct(FDirectLock);
    FUnitBuffer.clear();
    FDirectOpen = true;
  }
  FWriter.Start([this](TByteBlock& block) { return WriteBlock(block); },
                [this] {
                  {
                    std::lock_guard direct(FDirectLock);
                    FDirectOpen = false;
                  }
                  FIn.Reset();  // end of input: the encoder flushes and exits
                });
  FReader = std::thread(&TEncoderPipe::ReaderLoop, this);
  return true;
}

void TEncoderPipe::WritePcm(const void* data, size_t bytes) {
  if (!data || bytes == 0) return;
  if (FInputBroken.load(std::memory_order_relaxed)) {
    FDropped += bytes;
    return;
  }
  const auto* p = static_cast<const uint8_t*>(data);
  std::lock_guard direct(FDirectLock);
  if (FInputUnit <= 1) {
    WriteLocked(p, bytes);
    return;
  }
  // The encoder waits for a whole unit anyway: handing over whole units only
  // costs no time and wakes it once per unit instead of once per block.
  FUnitBuffer.insert(FUnitBuffer.end(), p, p + bytes);
  const size_t ready = FUnitBuffer.size() / FInputUnit * FInputUnit;
  if (ready == 0) return;
  WriteLocked(FUnitBuffer.data(), ready);
  FUnitBuffer.erase(FUnitBuffer.begin(), FUnitBuffer.begin() + static_cast<std::ptrdiff_t>(ready));
}

void TEncoderPipe::WriteLocked(const uint8_t* p, size_t bytes) {
  size_t done = 0;
  if (FDirectOpen && FBacklog.load() == 0) {
    while (done < bytes) {
      const ssize_t n = ::write(FIn.Get(), p + done, bytes - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        // The encoder closed its input or ended: the reader reports how.
        FWritten += done;
        FInputBroken = true;
        FDropped += bytes - done;
        return;
      }
      break;  // the pipe is full: the rest waits for the writer thread
    }
    FWritten += done;
    if (done == bytes) return;
  }
  const size_t rest = bytes - done;
  FBacklog += rest;
  if (!FWriter.Push(TByteBlock(p + done, p + bytes))) FBacklog -= rest;  // refused: counted by the queue
}

// Writer thread. False when the encoder no longer reads (it ended or closed
// its input): whatever comes now has nowhere to go.
bool TEncoderPipe::WriteBlock(const TByteBlock& block) {
  size_t done = 0;
  while (done < block.size()) {
    const ssize_t n = ::write(FIn.Get(), block.data() + done, block.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Full: wait for room. A child that ended makes the next write fail.
      pollfd fd{FIn.Get(), POLLOUT, 0};
      ::poll(&fd, 1, 200);
      continue;
    }
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  FBacklog -= block.size();
  FWritten += done;
  if (done == block.size()) return true;
  FInputBroken = true;
  FDropped += block.size() - done;
  return false;
}

void TEncoderPipe::ReaderLoop() {
  // Encoded frames are on their way to the listeners: this thread and the
  // encoder run above normal priority, like the capture (where allowed).
  RaiseCurrentThreadPriority();
  std::string errTail;
  std::vector<uint8_t> buf(64 * 1024);
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen) {
    pollfd fds[2] = {{outOpen ? FOut.Get() : -1, POLLIN, 0}, {errOpen ? FErr.Get() : -1, POLLIN, 0}};
    const int r = ::poll(fds, 2, -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (outOpen && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t n = ::read(FOut.Get(), buf.data(), buf.size());
      if (n > 0) {
        FOutput += static_cast<uint64_t>(n);
        if (FOnOutput) {
          try {
            FOnOutput(buf.data(), static_cast<size_t>(n));
          } catch (...) {
            // The receiver's failure must not take the reader thread down.
          }
        }
      } else if (n == 0 || errno != EINTR) {
        outOpen = false;
      }
    }
    if (errOpen && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      char ebuf[4096];
      const ssize_t n = ::read(FErr.Get(), ebuf, sizeof ebuf);
      if (n > 0) {
        errTail.append(ebuf, static_cast<size_t>(n));
        if (errTail.size() > 2048) errTail.erase(0, errTail.size() - 2048);
      } else if (n == 0 || errno != EINTR) {
        errOpen = false;
      }
    }
  }
  Reap();
  int status = 0;
  {
    std::lock_guard lock(FLock);
    status = FReapedStatus;
  }
  ExitInfo info;
  if (WIFEXITED(status)) info.ExitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) info.Signal = WTERMSIG(status);
  info.Requested = FStopRequested;
  info.ErrorTail = errTail;
  FRunning = false;
  FInputBroken = true;
  if (FOnExit) {
    try {
      FOnExit(info);
    } catch (...) {
    }
  }
  {
    std::lock_guard lock(FLock);
    FReaderDone = true;
  }
  FWake.notify_all();
}

// Reader thread. Polls rather than blocks, so that SignalChild can check
// under the same lock that the pid still belongs to our child.
void TEncoderPipe::Reap() {
  for (;;) {
    {
      std::lock_guard lock(FLock);
      int status = 0;
      const pid_t r = waitpid(FPid, &status, WNOHANG);
      if (r == FPid || (r < 0 && errno != EINTR)) {
        FReaped = true;
        FReapedStatus = r == FPid ? status : 0;
        return;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void TEncoderPipe::SignalChild(int sig) {
  std::lock_guard lock(FLock);
  if (!FReaped && FPid > 0) kill(FPid, sig);
}

void TEncoderPipe::Stop(std::chrono::milliseconds timeout) {
  if (!FStarted) return;
  FStopRequested = true;
  {
    std::lock_guard direct(FDirectLock);
    // The last part of a unit goes too: the encoder finishes the stream with it.
    if (!FUnitBuffer.empty() && !FInputBroken.load()) WriteLocked(FUnitBuffer.data(), FUnitBuffer.size());
    FUnitBuffer.clear();
    FDirectOpen = false;  // from now on only the queue: it ends the input in order
  }
  // 1. The queued input goes out, then the input closes.
  FWriter.RequestStop(true);
  if (!FWriter.WaitEnded(timeout)) SignalChild(SIGKILL);  // it stopped reading: its write fails now
  FWriter.Stop(true);
  // 2. The encoder flushes its last frames and exits.
  std::unique_lock lock(FLock);
  if (!FWake.wait_for(lock, timeout, [this] { return FReaderDone; })) {
    lock.unlock();
    SignalChild(SIGTERM);
    lock.lock();
    if (!FWake.wait_for(lock, std::chrono::seconds(1), [this] { return FReaderDone; })) {
      lock.unlock();
      SignalChild(SIGKILL);
      lock.lock();
      FWake.wait(lock, [this] { return FReaderDone; });
    }
  }
  lock.unlock();
  if (FReader.joinable()) FReader.join();
  Cleanup();
}

void TEncoderPipe::Cleanup() {
  FIn.Reset();
  FOut.Reset();
  FErr.Reset();
  {
    std::lock_guard lock(FLock);
    FStarted = false;
  }
  FPid = -1;
  FOnOutput = nullptr;
  FOnExit = nullptr;
}
