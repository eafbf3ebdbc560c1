// Program entry: parse the command line, then hand over to the main window.
#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "app/command_line.h"

int main(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  const CommandLineResult parsed = ParseCommandLine(args);
  if (!parsed.options) {
    std::fprintf(stderr, "tavirel: %s\n%s", qPrintable(parsed.error), qPrintable(CommandLineHelpText()));
    return 2;
  }
  if (parsed.options->help) {
    std::fputs(qPrintable(CommandLineHelpText()), stdout);
    return 0;
  }
  // Without a window there is no need for a display server.
  if (parsed.options->headless && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);

  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Tavirel"));
  if (!parsed.options->headless) window.show();
  return app.exec();
}
