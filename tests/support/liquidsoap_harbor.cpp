/*
 * Runs a liquidsoap harbor as a child process for one test and reads back what it recorded. Start
 * picks a free loopback port, has WriteScript put a script into the temporary directory, then
 * forks and execs liquidsoap with HOME set to that directory and its output sent to harbor.log,
 * and polls until the harbor's ports accept. The script makes liquidsoap append to connected.txt
 * when a source logs in, append one line to titles.txt per metadata packet, and write decoded
 * audio to decoded.raw. SourceConnected, Titles and MonoSamples read those files back, each with a
 * size cap. Stop, also run by the destructor, terminates and reaps the child.
 */
#include "support/liquidsoap_harbor.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QTcpSocket>
#include <chrono>
#include <cstring>
#include <thread>

#include "support/test_env.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRate = 44100;
// Each stereo frame has two 16-bit channels, so 4 bytes: 60 × 44100 × 4 = 10,584,000 bytes, and
// MonoSamples ignores anything past that.
constexpr qint64 kMaxAudioBytes = qint64{60} * kRate * 4;  // a minute of 16-bit stereo
// Caps titles.txt at 1 MiB as read by Titles.
constexpr qint64 kMaxTextBytes = 1 << 20;
// Log returns only the last 6000 bytes of harbor.log.
constexpr qint64 kLogTail = 6000;

// A string literal of the script language.
QString Literal(const QString& text) {
  QString out = text;
  out.replace('\\', QStringLiteral("\\\\")).replace('"', QStringLiteral("\\\""));
  return '"' + out + '"';
}

// At most `cap` bytes of a file, read no further than that.
QByteArray ReadCapped(const QString& path, qint64 cap) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  // A missing or unreadable file gives an empty array, so callers see "nothing yet" instead of an
  // error.
  return f.read(cap);
}

}  // namespace

LiquidsoapHarbor::LiquidsoapHarbor(Kind kind) : FKind(kind) {}

LiquidsoapHarbor::~LiquidsoapHarbor() { Stop(); }

QString LiquidsoapHarbor::Mount() const {
  return FKind == Kind::Shoutcast ? QStringLiteral("/") : QStringLiteral("/live");
}

bool LiquidsoapHarbor::WriteScript() const {
  const QString d = FDir.path();
  const bool icy = FKind == Kind::Shoutcast;
  // Pieces joined, not arg()-substituted: a value holding "%1" stays as it is.
  QString script = QStringLiteral(
      "settings.init.allow_root.set(true)\n"
      "settings.log.stdout.set(true)\n"
      "settings.log.file.set(false)\n"
      "settings.log.level.set(4)\n"
      "settings.harbor.bind_addrs.set([\"127.0.0.1\"])\n");
  script += "settings.frame.audio.samplerate.set(" + QString::number(kRate) + ")\n";
  script += "def connected(_) = file.write(append=true, data=\"connected\\n\", " +
            Literal(d + "/connected.txt") + ") end\n";
  // The SHOUTcast kind binds "/" with icy=true, which per the header also takes the source on
  // Port() + 1; the Icecast kind binds "live". metadata_charset is passed only when
  // MetadataCharset is set.
  script += "s = input.harbor(" + Literal(icy ? "/" : "live") + ", port=" + QString::number(FPort) +
            ", password=" + Literal(Password) + (icy ? ", icy=true" : "") +
            (MetadataCharset.isEmpty() ? QString() : ", metadata_charset=" + Literal(MetadataCharset)) +
            ", buffer=1., max=10., on_connect=connected)\n";
  // Writes one line per packet, its title or else its song; Titles splits the file on these
  // newlines.
  script +=
      "def noted(m) =\n"
      "  t = if m[\"title\"] != \"\" then m[\"title\"] else m[\"song\"] end\n"
      "  file.write(append=true, data=\"#{t}\\n\", " +
      Literal(d + "/titles.txt") +
      ")\n"
      "end\n"
      "s = source.on_metadata(s, noted)\n";
  // header=false gives bare PCM with no WAV header; flush=true keeps the file current while a test
  // reads it; fallible=true lets the output run on a harbor input that has no source yet.
  script += "output.file(%wav(header=false, stereo=true), " + Literal(d + "/decoded.raw") +
            ", fallible=true, flush=true, s)\n";
  QFile file(d + "/harbor.liq");
  // False when the file cannot be opened or nothing was written.
  return file.open(QIODevice::WriteOnly) && file.write(script.toUtf8()) > 0;
}

bool LiquidsoapHarbor::PortsAccept() const {
  // The SHOUTcast kind must accept on both Port() and Port() + 1 before the harbor counts as up.
  const int ports = FKind == Kind::Shoutcast ? 2 : 1;
  for (int i = 0; i < ports; ++i) {
    QTcpSocket probe;
    probe.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(FPort + i));
    // 200 ms per probe; any refused or slow port means "not yet", and Start polls again.
    if (!probe.waitForConnected(200)) return false;
    probe.abort();
  }
  return true;
}

bool LiquidsoapHarbor::Start() {
  // An already running harbor is left as it is, keeping its port and script.
  if (FPid > 0) return true;
  if (!FDir.isValid()) {
    FError = QStringLiteral("no temporary directory");
    return false;
  }
  const QString program = testenv::FindProgram(QStringLiteral("liquidsoap"));
  if (program.isEmpty()) {
    FError = QStringLiteral("liquidsoap is not installed");
    return false;
  }
  // The argument is true for the SHOUTcast kind, which also uses FPort + 1.
  FPort = testenv::FreeLoopbackPort(FKind == Kind::Shoutcast);
  if (FPort == 0) {
    FError = QStringLiteral("no free loopback port");
    return false;
  }
  if (!WriteScript()) {
    FError = QStringLiteral("cannot write the script");
    return false;
  }

  const QString d = FDir.path();
  // argStore and envStore own the bytes that argv and envp point into, so they must live until
  // execve.
  std::vector<QByteArray> argStore = {QFile::encodeName(program), QFile::encodeName(d + "/harbor.liq")};
  std::vector<QByteArray> envStore;
  // Every inherited variable except HOME is copied; HOME is replaced by the temporary directory
  // below.
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "HOME=", 5) != 0) envStore.emplace_back(*e);
  envStore.push_back("HOME=" + QFile::encodeName(d));
  std::vector<char*> argv, envp;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  const QByteArray logPath = QFile::encodeName(d + "/harbor.log");

  // Dies with the thread that starts it (the test's), so that a crashed or
  // timed-out test leaves no server behind holding ctest's output open.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // The child gets SIGKILL when the forking thread dies; the getppid check covers a parent that
    // died before prctl took effect.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    // stdin comes from /dev/null; stdout and stderr go to harbor.log, which Log reads for error
    // messages.
    const int devNull = open("/dev/null", O_RDONLY);
    const int log = open(logPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (devNull >= 0) dup2(devNull, 0);
    if (log >= 0) {
      dup2(log, 1);
      dup2(log, 2);
    }
    // execve needs the full path FindProgram found; on failure _exit(127) ends the child, which
    // the loop below sees as an exit at start.
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (pid < 0) {
    FError = QStringLiteral("cannot start liquidsoap");
    return false;
  }
  FPid = pid;

  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < deadline) {
    int status = 0;
    // A child that has already exited is reaped here, so FPid is cleared and the error carries the
    // log tail.
    if (waitpid(FPid, &status, WNOHANG) == FPid) {
      FPid = -1;
      FError = QStringLiteral("liquidsoap exited at start: ") + Log();
      return false;
    }
    if (PortsAccept()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  FError = QStringLiteral("liquidsoap did not open its ports within 60 s: ") + Log();
  // Kills the child that never opened its ports, so a failed Start leaves no process behind.
  Stop();
  return false;
}

void LiquidsoapHarbor::Stop() {
  if (FPid <= 0) return;
  kill(FPid, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  int status = 0;
  // Polls every 20 ms for up to 5 s after SIGTERM, then kills and waits blocking; a waitpid error
  // (-1) also ends the loop.
  while (waitpid(FPid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(FPid, SIGKILL);
      waitpid(FPid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  FPid = -1;
}

bool LiquidsoapHarbor::SourceConnected() const {
  // Only 64 bytes are read, since the file holds one "connected" line per login and only the first
  // matters.
  return ReadCapped(FDir.filePath(QStringLiteral("connected.txt")), 64).startsWith("connected");
}

QStringList LiquidsoapHarbor::Titles() const {
  const QByteArray text = ReadCapped(FDir.filePath(QStringLiteral("titles.txt")), kMaxTextBytes);
  QStringList titles = QString::fromUtf8(text).split('\n');
  // Split leaves one empty element after the final newline: "a\n\nb\n" gives a, "", b, "" and then
  // a, "", b; an empty file gives one empty string and so an empty list.
  titles.removeLast();  // after the last line's end (or the empty file)
  return titles;
}

std::vector<int16_t> LiquidsoapHarbor::MonoSamples() const {
  const QByteArray raw = ReadCapped(FDir.filePath(QStringLiteral("decoded.raw")), kMaxAudioBytes);
  // raw.size() / 4 frames; a trailing partial frame is dropped.
  std::vector<int16_t> mono(static_cast<size_t>(raw.size() / 4));
  for (size_t i = 0; i < mono.size(); ++i) {
    int16_t left = 0, right = 0;
    // memcpy reads the samples from a byte buffer with no alignment demand, in the machine's byte
    // order.
    std::memcpy(&left, raw.constData() + 4 * i, 2);
    std::memcpy(&right, raw.constData() + 4 * i + 2, 2);
    // The sum is computed as int, so 32767 + 32767 = 65534 does not overflow and halves to 32767;
    // division truncates toward zero, so -3 and 0 give -1.
    mono[i] = static_cast<int16_t>((left + right) / 2);
  }
  return mono;
}

QString LiquidsoapHarbor::Log() const {
  QFile log(FDir.filePath(QStringLiteral("harbor.log")));
  if (!log.open(QIODevice::ReadOnly)) return {};
  const qint64 size = log.size();
  if (size > kLogTail) log.seek(size - kLogTail);
  return QString::fromUtf8(log.read(kLogTail));
}
