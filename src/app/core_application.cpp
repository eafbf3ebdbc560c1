/*
 * Catches any exception thrown while an event is delivered and passes it to ExceptionHandler, or
 * prints a line when none is set; the event then counts as not handled.
 */
#include "app/core_application.h"

#include <cstdio>

TCoreApplication::TCoreApplication(int& argc, char** argv) : QCoreApplication(argc, argv) {
  setApplicationName(QStringLiteral("Tavirel"));
  setApplicationVersion(QStringLiteral("1.30b1"));
}

bool TCoreApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QCoreApplication::notify(receiver, event);
  } catch (...) {
    if (ExceptionHandler) ExceptionHandler(std::current_exception());
    else std::fputs("tavirel: unhandled error before the broadcast core existed\n", stderr);
    return false;
  }
}
