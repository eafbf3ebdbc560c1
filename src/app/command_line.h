#pragma once
// Options of the program's command line. Parsed once at start on the main thread.

#include <QString>
#include <QStringList>
#include <optional>

struct CommandLineOptions {
  QString home;              // --home DIR: program directory override (empty: executable's folder)
  bool headless = false;     // --headless: show no window, run everything else as usual
  bool start = false;        // --start: go on air once start-up has finished
  double stopAfterSeconds = -1;  // --stop-after SECONDS: end the broadcast and exit (< 0: never)
  bool offline = false;      // --offline: rehearse against the local relay (offline mode), never stored
  bool quitAfterShow = false;  // --quit-after-show: print "shown" once the window is up, then close
  bool help = false;         // --help
};

struct CommandLineResult {
  std::optional<CommandLineOptions> options;  // empty when the line was wrong
  QString error;                              // why, when it was wrong
};

// Parses argv (without the program name).
CommandLineResult ParseCommandLine(const QStringList& args);

// The text `tavirel --help` prints.
QString CommandLineHelpText();
