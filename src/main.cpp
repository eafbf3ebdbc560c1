// Program entry: parse the command line, build the broadcast core, and show
// the main window over it unless the run is headless.
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <malloc.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/broadcast_core.h"
#include "app/command_line.h"
#include "app/core_application.h"
#include "audio/audio_system.h"
#include "audio/engine/decode_library.h"
#include "net/http_library.h"
#include "net/tls_library.h"
#include "app/on_air_control.h"
#include "app/termination_signals.h"
#include "app/ui/form1.h"
#include "app/ui/tavirel_application.h"
#include "platform/program_paths.h"

namespace {

QString ExecutableDir(const char* argv0) {
  const QFileInfo self(QStringLiteral("/proc/self/exe"));
  if (self.exists()) return QFileInfo(self.canonicalFilePath()).absolutePath();
  return QFileInfo(QString::fromLocal8Bit(argv0)).absolutePath();
}

// --start and --stop-after, the same with or without a window. `started`
// follows the first start: on air, or not.
void ScheduleUnattended(const CommandLineOptions& options, TBroadcastCore& core, QObject* context,
                        std::function<void()> startNow, std::function<void(int)> finish, bool* started) {
  if (options.start) {
    QObject::connect(core.OnAir, &TOnAirControl::StartFinished, context, [started](bool onAir) {
      if (!onAir) std::fputs("tavirel: the broadcast did not start\n", stderr);
      *started = *started || onAir;
    });
    QTimer::singleShot(0, context, [startNow] { startNow(); });
  }
  if (options.stopAfterSeconds >= 0) {
    QTimer::singleShot(static_cast<int>(options.stopAfterSeconds * 1000), context,
                       [&options, started, finish] { finish(options.start && !*started ? 1 : 0); });
  }
}

int RunHeadless(int argc, char** argv, const CommandLineOptions& options, const TProgramPaths& paths) {
  TCoreApplication app(argc, argv);
  TBroadcastCore core(paths);
  // No window, no meters: the record callback makes no copies for them.
  core.Audio->Chain().SetMeterViews(false);
  core.SetOfflineMode(options.offline);
  app.ExceptionHandler = [&core](std::exception_ptr e) { core.HandleError(e); };
  core.LoadSettings();
  if (!core.NotVerCheck) QTimer::singleShot(0, &core, [&core] { core.StartUpdateCheck(false); });
  // What the window's delayed start-up does, without the window: capture on
  // the stored device's place in the list (the default device here).
  QTimer::singleShot(0, &core, [&] {
    const int stored = static_cast<int>(core.Audio->ReloadDevices().indexOf(core.Setting("ETC/Device").toString()));
    core.StartDelayedWork(stored);
    if (options.quitAfterShow) {
      std::fputs("shown\n", stdout);
      std::fflush(stdout);
      core.Shutdown();
      app.quit();
    }
  });

  const auto shutdown = [&core, &app](int code) {
    core.Stop();
    core.Shutdown();
    app.exit(code);
  };
  // SIGTERM/SIGINT end in order, as a confirmed close of the window would.
  TTerminationSignals termination;
  QObject::connect(&termination, &TTerminationSignals::Requested, &core, [&] {
    core.SaveSettings();
    shutdown(0);
  });
  bool started = false;
  ScheduleUnattended(options, core, &core, [&core] { core.Start(); }, shutdown, &started);
  return app.exec();
}

int RunWindowed(int argc, char** argv, const CommandLineOptions& options, const TProgramPaths& paths) {
  TTavirelApplication app(argc, argv);
  TBroadcastCore core(paths);
  core.SetOfflineMode(options.offline);
  TForm1 window(core);
  // An unattended run needs no guidance.
  window.OfferWizardAtFirstStart = !options.start && !options.quitAfterShow;
  app.ExceptionHandler = [&core](std::exception_ptr e) { core.HandleError(e); };
  window.show();

  // SIGTERM/SIGINT close the window in order, as if closing had been confirmed.
  TTerminationSignals termination;
  QObject::connect(&termination, &TTerminationSignals::Requested, &window, [&] {
    window.CloseConfirmed();
    app.quit();
  });
  if (options.quitAfterShow) {
    QObject::connect(&window, &TForm1::Showed, &window, [&] {
      std::fputs("shown\n", stdout);
      std::fflush(stdout);
      window.CloseConfirmed();
      app.quit();
    });
  }
  bool started = false;
  ScheduleUnattended(
      options, core, &window, [&window] { window.BitStartClick(); },
      [&](int code) {
        window.BitFinalClick();
        window.Shutdown();
        app.exit(code);
      },
      &started);
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  // Before any library starts: under a file-size limit (ulimit -f) a write
  // past it then fails with EFBIG, which a save reports as its error, instead
  // of the signal ending the program (the sound server's client library sizes
  // a 64 MiB shared-memory file when it connects).
  std::signal(SIGXFSZ, SIG_IGN);
  // A dozen threads (capture, encoder pipes, sender, workers) would each get a
  // malloc arena of their own; two are plenty for their small blocks.
  mallopt(M_ARENA_MAX, 2);
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  const CommandLineResult parsed = ParseCommandLine(args);
  if (!parsed.options) {
    std::fprintf(stderr, "tavirel: %s\n%s", qPrintable(parsed.error), qPrintable(CommandLineHelpText()));
    return 2;
  }
  const CommandLineOptions& options = *parsed.options;
  if (options.help) {
    std::fputs(qPrintable(CommandLineHelpText()), stdout);
    return 0;
  }
  // --home names a program directory; without it the executable's place
  // decides: a folder of its own (the build folder) or an installed prefix.
  const QString exeDir = ExecutableDir(argv[0]);
  const TProgramPaths paths = options.home.isEmpty()
                                  ? TProgramPaths::ForExecutable(exeDir)
                                  : TProgramPaths::ForHome(QDir(options.home).absolutePath(), exeDir);
  if (!QFileInfo(paths.WriteDir).isDir() && !paths.Installed) {
    std::fprintf(stderr, "tavirel: program directory %s does not exist\n", qPrintable(paths.WriteDir));
    return 2;
  }
  QString folderError;
  if (!paths.PrepareUserFolders(exeDir, &folderError)) {
    std::fprintf(stderr, "tavirel: %s\n", qPrintable(folderError));
    return 2;
  }
  // The music-file decoder, HTTP and TLS libraries are looked up beside the other
  // libraries of ours (libpavona.so), and loaded when first needed.
  TDecodeLibrary::SetProgramDir(paths.ModuleDir.toLocal8Bit().toStdString());
  THttpLibrary::SetProgramDir(paths.ModuleDir.toLocal8Bit().toStdString());
  TTlsLibrary::SetProgramDir(paths.ModuleDir.toLocal8Bit().toStdString());
  // Without a display a window cannot open: such a run is headless, and a
  // headless run creates no widget at all.
  const bool noDisplay = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
                         qgetenv("QT_QPA_PLATFORM").isEmpty();
  if (options.headless || noDisplay || qgetenv("QT_QPA_PLATFORM") == "offscreen")
    return RunHeadless(argc, argv, options, paths);
  return RunWindowed(argc, argv, options, paths);
}
