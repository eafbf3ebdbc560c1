// Program entry: parse the command line, then hand over to the main window.
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "app/command_line.h"
#include "app/console_dialog_service.h"
#include "app/on_air_control.h"
#include "app/termination_signals.h"
#include "app/ui/form1.h"
#include "app/ui/tavirel_application.h"

namespace {

QString ExecutableDir(const char* argv0) {
  const QFileInfo self(QStringLiteral("/proc/self/exe"));
  if (self.exists()) return QFileInfo(self.canonicalFilePath()).absolutePath();
  return QFileInfo(QString::fromLocal8Bit(argv0)).absolutePath();
}

}  // namespace

int main(int argc, char** argv) {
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
  // Without a window there is no need for a display server; without one, a
  // windowed start would abort, so it runs headless instead.
  if (!std::getenv("QT_QPA_PLATFORM") &&
      (options.headless || (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")))) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  const bool headless = options.headless || qgetenv("QT_QPA_PLATFORM") == "offscreen";

  const QString programDir = options.home.isEmpty() ? ExecutableDir(argv[0]) : QDir(options.home).absolutePath();
  if (!QFileInfo(programDir).isDir()) {
    std::fprintf(stderr, "tavirel: program directory %s does not exist\n", qPrintable(programDir));
    return 2;
  }

  TTavirelApplication app(argc, argv);
  std::unique_ptr<TDialogService> dialogs;
  if (headless) dialogs = std::make_unique<TConsoleDialogService>();
  TForm1 window(programDir, std::move(dialogs));
  app.ExceptionHandler = [&window](std::exception_ptr e) { window.ApplicationEvents1Exception(e); };
  if (headless) {
    window.ConfirmClose = false;
  } else {
    window.show();
  }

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
  if (options.start) {
    QTimer::singleShot(0, &window, [&] {
      try {
        started = window.OnAir->StartBroadcast();
      } catch (...) {
        window.ApplicationEvents1Exception(std::current_exception());
      }
      if (!started) std::fputs("tavirel: the broadcast did not start\n", stderr);
    });
  }
  if (options.stopAfterSeconds >= 0) {
    QTimer::singleShot(static_cast<int>(options.stopAfterSeconds * 1000), &window, [&] {
      window.BitFinalClick();
      window.Shutdown();
      app.exit(options.start && !started ? 1 : 0);
    });
  }
  return app.exec();
}
