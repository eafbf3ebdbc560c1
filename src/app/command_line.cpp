/*
 * Turns the argument list into options in one left-to-right pass, stopping at the first bad
 * argument with a message for the user. An option that takes a value consumes the next argument
 * whatever it is. Flags only ever set fields to true.
 */
#include "app/command_line.h"

CommandLineResult ParseCommandLine(const QStringList& args) {
  CommandLineOptions o;
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    // Takes the next argument as this option's value and advances i so the loop skips it. Returns
    // false when the option is the last argument.
    auto value = [&](QString* out) -> bool {
      if (i + 1 >= args.size()) return false;
      *out = args[++i];
      return true;
    };
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--quit-after-show") {
      o.quitAfterShow = true;
    } else if (a == "--offline") {
      o.offline = true;
    } else if (a == "--start") {
      o.start = true;
    } else if (a == "--home") {
      if (!value(&o.home) || o.home.isEmpty()) return {std::nullopt, "--home needs a directory"};
    } else if (a == "--stop-after") {
      QString v;
      bool ok = false;
      if (value(&v)) o.stopAfterSeconds = v.toDouble(&ok);
      // ok stays false when no value followed, so a missing value and a non-number fail alike. For
      // example, "1.5" gives 1.5, while "-2" parses but is rejected as negative.
      if (!ok || o.stopAfterSeconds < 0) return {std::nullopt, "--stop-after needs a number of seconds (>= 0)"};
    } else {
      // Any unrecognised argument ends parsing, including a stray value, and later arguments are
      // never read.
      return {std::nullopt, QStringLiteral("unknown option: %1").arg(a)};
    }
  }
  // A repeated option just sets its field again, so with two --home options the last directory
  // wins.
  return {o, QString()};
}

QString CommandLineHelpText() {
  return QStringLiteral(
      "Usage: tavirel [options]\n"
      "  --home DIR            use DIR as the program directory (settings, data files, encoder/)\n"
      "  --headless            show no window; start-up, timers and broadcasting run as usual\n"
      "  --start               go on air once start-up has finished (as the start button)\n"
      "  --offline             offline mode: broadcast to the local relay instead of the server\n"
      "  --stop-after SECONDS  then end the broadcast as the stop button does and exit\n"
      "                        (exit status is non-zero when the start failed)\n"
      "  --quit-after-show     print \"shown\" once the main window is up, then close (start-up timing)\n"
      "  --help                show this text\n");
}
