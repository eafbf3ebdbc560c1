// Start-up time of the whole program: from launching the process until its
// main window has been shown (it prints "shown" with --quit-after-show),
// under a private Xvfb. Reference in the same run: the program printing its
// help and leaving (process start and library loading alone).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace {

const QString kProgramDir = QStringLiteral(TAVIREL_PROGRAM_DIR);

struct Xvfb {
  QProcess process;
  // The display number is 90 plus the process id modulo 9, so it lies between :90 and :98; a
  // process id of 1234 gives 1234 % 9 = 1, hence ":91".
  QString display = QStringLiteral(":%1").arg(90 + (QCoreApplication::applicationPid() % 9));
  bool Start() {
    process.start(QStringLiteral("Xvfb"), {display, QStringLiteral("-screen"), QStringLiteral("0"),
                                           QStringLiteral("1280x900x24"), QStringLiteral("-nolisten"),
                                           QStringLiteral("tcp")});
    if (!process.waitForStarted(5000)) return false;
    // The half-second pause lets the server settle; one that has already exited by then makes
    // Start return false.
    QThread::msleep(500);
    return process.state() == QProcess::Running;
  }
  // A running server gets up to five seconds to end after terminate.
  ~Xvfb() {
    if (process.state() == QProcess::Running) {
      process.terminate();
      process.waitForFinished(5000);
    }
  }
};

void BM_StartupToFirstWindow(benchmark::State& state) {
  Xvfb x;
  if (!x.Start()) {
    state.SkipWithError("Xvfb did not start");
    return;
  }
  // One temporary home with the copied settings files serves every iteration.
  QTemporaryDir home;
  for (const char* name : {"Messages.ini", "MountDictionary.ini", "Servers.ini", "Genre.ini", "Empty.ini"})
    QFile::copy(QDir(kProgramDir).filePath(name), home.filePath(name));
  for (auto _ : state) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.display);
    // Dropping an inherited platform choice makes the program open its window on the private
    // display named in DISPLAY.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    program.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    program.start(QDir(kProgramDir).filePath(QStringLiteral("tavirel")),
                  {QStringLiteral("--home"), home.path(), QStringLiteral("--quit-after-show")});
    bool shown = false;
    // Reading stops at the first chunk containing "shown", after 20 s in all, or when no output
    // arrives within 20 s.
    while (!shown && t.elapsed() < 20000 && program.waitForReadyRead(20000))
      shown = program.readAllStandardOutput().contains("shown");
    // The time is taken before the exit wait, so the program's shutdown is not counted.
    state.SetIterationTime(t.nsecsElapsed() / 1e9);
    // A program still running after ten seconds is killed, so none outlives its iteration.
    if (!program.waitForFinished(10000)) {
      program.kill();
      program.waitForFinished();
    }
    // One run without the window ends the whole benchmark with an error.
    if (!shown) {
      state.SkipWithError("the window was not shown");
      return;
    }
  }
}
BENCHMARK(BM_StartupToFirstWindow)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_ReferenceHelpOnly(benchmark::State& state) {
  for (auto _ : state) {
    QProcess program;
    QElapsedTimer t;
    t.start();
    program.start(QDir(kProgramDir).filePath(QStringLiteral("tavirel")), {QStringLiteral("--help")});
    // Here the timed span includes the program's whole exit.
    program.waitForFinished(10000);
    state.SetIterationTime(t.nsecsElapsed() / 1e9);
  }
}
BENCHMARK(BM_ReferenceHelpOnly)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
