#include "audio/engine/encoder_pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace {

// A write into a pipe whose reader has died must come back as EPIPE, not end
// the whole program. Installed once; a handler someone else set is kept.
void IgnoreSigpipeOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
        !(current.sa_flags & SA_SIGINFO)) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      sigemptyset(&ignore.sa_mask);
      sigaction(SIGPIPE, &ignore, nullptr);
    }
  });
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A close-on-exec pipe whose ends are above the standard descriptors, so that
// the dup2 calls in the child never meet a descriptor that is already in place.
bool MakePipe(int fds[2]) {
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  for (int i = 0; i < 2; ++i) {
    if (fds[i] > 2) continue;
    const int moved = fcntl(fds[i], F_DUPFD_CLOEXEC, 3);
    ::close(fds[i]);
    fds[i] = moved;
  }
  if (fds[0] < 0 || fds[1] < 0) {
    if (fds[0] >= 0) ::close(fds[0]);
    if (fds[1] >= 0) ::close(fds[1]);
    return false;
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
  IgnoreSigpipeOnce();
  {
    std::lock_guard lock(FLock);
    FError.clear();
    FQueue.clear();
    FQueued = 0;
    FStopping = FWriterDone = FReaderDone = FReaped = false;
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
  int in[2], out[2], err[2];
  const bool piped = MakePipe(in) && (MakePipe(out) || (::close(in[0]), ::close(in[1]), false)) &&
                    (MakePipe(err) || (::close(in[0]), ::close(in[1]), ::close(out[0]), ::close(out[1]), false));
  if (!piped) {
    std::lock_guard lock(FLock);
    FError = Errno("pipe", errno);
    return false;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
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
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (rc != 0) {
    ::close(in[1]), ::close(out[0]), ::close(err[0]);
    std::lock_guard lock(FLock);
    FError = Errno(program.c_str(), rc);
    return false;
  }
  FPid = pid;
  FIn = in[1];
  FOut = out[0];
  FErr = err[0];
  {
    std::lock_guard lock(FLock);
    FStarted = true;
  }
  FRunning = true;
  FWriter = std::thread(&TEncoderPipe::WriterLoop, this);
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
  std::vector<uint8_t> block(p, p + bytes);
  {
    std::lock_guard lock(FLock);
    if (!FStarted || FStopping || FWriterDone || FQueued + bytes > kMaxQueuedBytes) {
      FDropped += bytes;
      return;
    }
    FQueue.push_back(std::move(block));
    FQueued += bytes;
  }
  FWake.notify_all();
}

void TEncoderPipe::WriterLoop() {
  for (;;) {
    std::vector<uint8_t> block;
    {
      std::unique_lock lock(FLock);
      FWake.wait(lock, [this] { return !FQueue.empty() || FStopping; });
      if (FQueue.empty()) break;  // stopping and drained
      block = std::move(FQueue.front());
      FQueue.pop_front();
      FQueued -= block.size();
    }
    size_t done = 0;
    while (done < block.size()) {
      const ssize_t n = ::write(FIn, block.data() + done, block.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    FWritten += done;
    if (done < block.size()) {
      // The encoder no longer reads (it ended or closed its input): whatever
      // comes now has nowhere to go.
      FInputBroken = true;
      std::lock_guard lock(FLock);
      FDropped += block.size() - done;
      for (const auto& b : FQueue) FDropped += b.size();
      FQueue.clear();
      FQueued = 0;
      break;
    }
  }
  CloseFd(FIn);  // end of input: the encoder flushes and exits
  {
    std::lock_guard lock(FLock);
    FWriterDone = true;
  }
  FWake.notify_all();
}

void TEncoderPipe::ReaderLoop() {
  std::string errTail;
  std::vector<uint8_t> buf(64 * 1024);
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen) {
    pollfd fds[2] = {{outOpen ? FOut : -1, POLLIN, 0}, {errOpen ? FErr : -1, POLLIN, 0}};
    const int r = ::poll(fds, 2, -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (outOpen && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t n = ::read(FOut, buf.data(), buf.size());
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
      const ssize_t n = ::read(FErr, ebuf, sizeof ebuf);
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
  std::unique_lock lock(FLock);
  FStopping = true;
  FWake.notify_all();
  // 1. The queued input goes out, then the input closes.
  if (!FWake.wait_for(lock, timeout, [this] { return FWriterDone; })) {
    lock.unlock();
    SignalChild(SIGKILL);  // it stopped reading: its write fails now
    lock.lock();
    FWake.wait(lock, [this] { return FWriterDone; });
  }
  // 2. The encoder flushes its last frames and exits.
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
  if (FWriter.joinable()) FWriter.join();
  if (FReader.joinable()) FReader.join();
  Cleanup();
}

void TEncoderPipe::Cleanup() {
  CloseFd(FIn);
  CloseFd(FOut);
  CloseFd(FErr);
  {
    std::lock_guard lock(FLock);
    FStarted = false;
  }
  FPid = -1;
  FOnOutput = nullptr;
  FOnExit = nullptr;
}
