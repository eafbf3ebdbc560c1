#pragma once
// busctl as another program on a private bus would use it; the test's event
// loop runs meanwhile, so that an object of the test process can answer.

#include <QString>
#include <QStringList>

namespace testenv {

struct BusctlResult {
  int exitCode = -1;
  QString out;  // non-ASCII text decoded from busctl's octal escapes
  QString err;
};

BusctlResult Busctl(const QString& busAddress, const QStringList& args);

}  // namespace testenv
