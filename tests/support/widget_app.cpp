/*
 * Creates one QApplication lazily, on first call, and never deletes it.
 */
#include "support/widget_app.h"

#include <QApplication>

namespace testenv {

QApplication& WidgetApp() {
  static QApplication* const app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static, because QApplication keeps referring to argc and argv for as long as it exists.
    static int argc = 1;
    static char name[] = "tavirel_test";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace testenv
