#pragma once
// The application object: routes every exception that escapes an event
// handler to the application-level error handler instead of ending the
// program.

#include <QApplication>
#include <exception>
#include <functional>

class TTavirelApplication : public QApplication {
  Q_OBJECT
 public:
  TTavirelApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
  // Loads Qt's Japanese texts (qtbase_ja) into `app`; false when they are not installed.
  static bool InstallQtTranslations(QCoreApplication& app);

  // Set by the main window once it exists.
  std::function<void(std::exception_ptr)> ExceptionHandler;
};
