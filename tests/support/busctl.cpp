/*
 * Runs busctl against a given bus address while pumping the test's event loop. It returns the exit
 * code, stdout with octal escapes turned back into UTF-8 text, and the trimmed stderr.
 */
#include "support/busctl.h"

#include <QProcess>

#include "support/event_pump.h"
#include "support/test_env.h"

namespace testenv {
namespace {

// busctl writes the bytes of non-ASCII text as octal escapes (\343\201\202).
QString Unescaped(const QByteArray& text) {
  QByteArray bytes;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // A backslash followed by a digit from 0 to 3 and three characters in all is read as one octal
    // byte, so the value stays at most \377.
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3') {
      bytes.append(static_cast<char>(text.mid(i + 1, 3).toInt(nullptr, 8)));
      i += 3;
    } else {
      bytes.append(text[i]);
    }
  }
  return QString::fromUtf8(bytes).trimmed();
}

}  // namespace

BusctlResult Busctl(const QString& busAddress, const QStringList& args) {
  QProcess p;
  p.start(FindProgram(QStringLiteral("busctl")),
          QStringList{QStringLiteral("--address=") + busAddress} + args);
  PumpUntil([&] { return p.state() == QProcess::NotRunning; }, 10000);
  p.waitForFinished(1000);
  return {p.exitCode(), Unescaped(p.readAllStandardOutput()),
          QString::fromUtf8(p.readAllStandardError()).trimmed()};
}

}  // namespace testenv
