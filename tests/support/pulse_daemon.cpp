/*
 * Runs a pulseaudio child whose runtime and home directories lie inside a temporary directory,
 * loading only a unix-socket protocol module, a null sink and one pipe source per name, "mic"
 * first. Start forks and execs it, polls its socket until a connect succeeds, then sets
 * PULSE_SERVER for this process. Each feeder is a thread that writes generator output into a
 * source's FIFO in 10 ms chunks, kept in FFeeders by source name. Stop joins every feeder before
 * terminating and reaping the daemon; the destructor calls Stop.
 */
#include "support/pulse_daemon.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "support/test_env.h"

extern char** environ;

// stop is set by the test thread and read by the feeder thread; frames is written by the feeder
// and read by FramesFed, hence both atomic.
struct PulseDaemon::Feeder {
  std::thread thread;
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> frames{0};
};

// "mic" always comes first, followed by the extra names.
PulseDaemon::PulseDaemon(QStringList extraSources) : FSources(QStringList{"mic"} + extraSources) {}

PulseDaemon::~PulseDaemon() { Stop(); }

QString PulseDaemon::ServerAddress() const { return "unix:" + FDir.path() + "/run/native"; }
QString PulseDaemon::FifoPath(const QString& source) const { return FDir.path() + "/" + source + ".fifo"; }

bool PulseDaemon::Start() {
  if (!FDir.isValid()) {
    FError = "no temporary directory";
    return false;
  }
  const QString d = FDir.path();
  // Both directories must exist before the daemon starts: run holds its socket and is its
  // XDG_RUNTIME_DIR.
  QDir().mkpath(d + "/run");
  QDir().mkpath(d + "/home");
  const QString program = testenv::FindProgram("pulseaudio");
  if (program.isEmpty()) {
    FError = "pulseaudio is not installed";
    return false;
  }
  // -n skips the default startup script, so only the modules listed here are loaded;
  // exit-idle-time=-1 keeps the daemon alive with no clients, and auth-anonymous=1 lets clients in
  // without a cookie.
  QStringList args{program, "--daemonize=no", "-n", "--exit-idle-time=-1", "--realtime=false",
                   "--high-priority=false", "--enable-memfd=no", "--log-target=file:" + d + "/pa.log",
                   "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + d + "/run/native",
                   "-L", "module-null-sink sink_name=loop rate=44100 channels=2 format=s16le"};
  // Each pipe source reads s16le stereo at 44100 Hz, 4 bytes a frame, the same layout the feeder
  // threads write.
  for (const QString& s : FSources)
    args << "-L"
         << QString("module-pipe-source source_name=%1 file=%2 format=s16le rate=44100 channels=2")
                .arg(s, FifoPath(s));

  std::vector<QByteArray> argStore, envStore;
  for (const QString& a : args) argStore.push_back(a.toLocal8Bit());
  // XDG_RUNTIME_DIR, HOME and any PULSE_ variable are dropped so the daemon takes its directories
  // from the temporary ones set below.
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) && std::strncmp(*e, "HOME=", 5) && std::strncmp(*e, "PULSE_", 6))
      envStore.emplace_back(*e);
  }
  envStore.push_back(("XDG_RUNTIME_DIR=" + d + "/run").toLocal8Bit());
  envStore.push_back(("HOME=" + d + "/home").toLocal8Bit());
  std::vector<char*> argv, envp;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  // The daemon must not outlive a test that crashes or is killed by its
  // timeout, nor hold the test's output open: it would keep ctest waiting for
  // the end of that output until the test's time is up. The signal follows
  // the thread that forks: Start runs on the test's own thread.
  const QByteArray nullPath("/dev/null");
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    // All three standard streams go to /dev/null; the daemon's log goes to pa.log through
    // --log-target.
    const int devNull = open(nullPath.constData(), O_RDWR);
    if (devNull >= 0) {
      dup2(devNull, 0);
      dup2(devNull, 1);
      dup2(devNull, 2);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (pid < 0) {
    FError = "cannot start pulseaudio";
    return false;
  }
  FPid = pid;
  const QByteArray socketPath = (d + "/run/native").toLocal8Bit();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(FPid, &status, WNOHANG) == FPid) {
      FPid = -1;
      FError = "pulseaudio exited at start; see " + d + "/pa.log";
      return false;
    }
    // A connect that succeeds means the native protocol module is listening; the probe socket is
    // closed either way.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The zeroed address keeps sun_path terminated, since at most size - 1 bytes are copied.
    std::strncpy(addr.sun_path, socketPath.constData(), sizeof addr.sun_path - 1);
    const bool up = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    if (up) {
      // Overwrites any existing PULSE_SERVER for the whole process, so libpulse clients created
      // afterwards reach this daemon.
      setenv("PULSE_SERVER", ServerAddress().toLocal8Bit().constData(), 1);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  FError = "pulseaudio did not come up within 5 s";
  // Kills the daemon that never accepted a client, so a failed Start leaves no process behind.
  Stop();
  return false;
}

void PulseDaemon::Stop() {
  // Feeder threads are joined before the daemon goes.
  for (auto& [name, feeder] : FFeeders) {
    feeder->stop = true;
    if (feeder->thread.joinable()) feeder->thread.join();
  }
  FFeeders.clear();
  if (FPid <= 0) return;
  kill(FPid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int status = 0;
  // Polls every 10 ms for up to 3 s after SIGTERM, then kills and waits blocking.
  while (waitpid(FPid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(FPid, SIGKILL);
      waitpid(FPid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  FPid = -1;
}

void PulseDaemon::StartFeeding(const QString& source, Generator generator) {
  // A second StartFeeding for the same source joins the old thread first, so each FIFO has one
  // writer.
  StopFeeding(source);
  auto feeder = std::make_unique<Feeder>();
  // The thread keeps a raw pointer; the unique_ptr in FFeeders owns the Feeder and is erased only
  // after the join, so the pointer outlives the thread.
  Feeder* f = feeder.get();
  const QByteArray path = FifoPath(source).toLocal8Bit();
  f->thread = std::thread([f, path, generator = std::move(generator)] {
    // Opening a FIFO write-only and non-blocking fails while nothing reads it, and the thread then
    // ends at once with frames left at 0; later writes to a full FIFO fail instead of blocking,
    // dropping that chunk.
    const int fd = open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    // 441 frames at 44100 Hz is 10 ms; pcm holds 882 samples (two channels), written as 1764
    // bytes.
    constexpr size_t chunk = 441;  // 10 ms
    std::vector<int16_t> pcm(chunk * 2);
    auto next = std::chrono::steady_clock::now();
    uint64_t produced = 0;
    while (!f->stop) {
      // produced counts every generated frame, dropped ones included, so a tone's phase keeps
      // running.
      generator(pcm.data(), chunk, produced);
      produced += chunk;
      const ssize_t n = write(fd, pcm.data(), pcm.size() * 2);
      // Bytes to frames: a full chunk of 1764 bytes counts 441.
      if (n > 0) f->frames += static_cast<uint64_t>(n) / 4;  // a partial write at a full FIFO is rare; counted as written
      // next advances in fixed 10 ms steps from the first time, so write and generator time do not
      // add drift; a late thread finds the time passed and writes at once to catch up.
      next += std::chrono::milliseconds(10);
      std::this_thread::sleep_until(next);
    }
    close(fd);
  });
  FFeeders[source] = std::move(feeder);
}

void PulseDaemon::StopFeeding(const QString& source) {
  auto it = FFeeders.find(source);
  if (it == FFeeders.end()) return;
  it->second->stop = true;
  if (it->second->thread.joinable()) it->second->thread.join();
  FFeeders.erase(it);
}

uint64_t PulseDaemon::FramesFed(const QString& source) const {
  auto it = FFeeders.find(source);
  // 0 for a source never fed or whose feeder was stopped and erased.
  return it == FFeeders.end() ? 0 : it->second->frames.load();
}

PulseDaemon::Generator PulseDaemon::Tone(double hz, double amplitude) {
  return [hz, amplitude](int16_t* out, size_t frames, uint64_t first) {
    for (size_t i = 0; i < frames; ++i) {
      // first + i counts frames since feeding began, so phase runs on across chunks; at amplitude
      // 0.5 the peak is 0.5 × 32767 = 16383.5, which lrint rounds to 16384.
      const double v = std::sin(2.0 * M_PI * hz * static_cast<double>(first + i) / 44100.0) * amplitude * 32767.0;
      // The same sample goes to the left and right channels.
      out[i * 2] = out[i * 2 + 1] = static_cast<int16_t>(std::lrint(v));
    }
  };
}
