#include "app/ui/tavirel_application.h"

#include <cstdio>

TTavirelApplication::TTavirelApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Tavirel"));
  setApplicationDisplayName(QStringLiteral("ほしなぎキャスト"));
  setApplicationVersion(QStringLiteral("1.30b1"));
}

bool TTavirelApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    if (ExceptionHandler) {
      ExceptionHandler(std::current_exception());
    } else {
      std::fputs("tavirel: unhandled error before the main window existed\n", stderr);
    }
    return false;
  }
}
