#pragma once
// The application object of a run without windows: routes every exception
// that escapes an event handler to the broadcast core's error handler instead
// of ending the program (the windowed run's TTavirelApplication does the same
// over QApplication).

#include <QCoreApplication>
#include <exception>
#include <functional>

class TCoreApplication : public QCoreApplication {
  Q_OBJECT
 public:
  TCoreApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

  std::function<void(std::exception_ptr)> ExceptionHandler;
};
