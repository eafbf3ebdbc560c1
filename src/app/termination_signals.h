#pragma once
// Turns SIGTERM and SIGINT into a Qt signal on the main thread, so the
// program can close in order (as if the user had confirmed closing) instead
// of dying mid-write. Every signal is passed on; the receiver decides what a
// repeated one means.

#include <QObject>

class QSocketNotifier;

class TTerminationSignals : public QObject {
  Q_OBJECT
 public:
  // Installs the handlers; one instance per process.
  explicit TTerminationSignals(QObject* parent = nullptr);
  ~TTerminationSignals() override;

 signals:
  void Requested(int signalNumber);

 private:
  static void Handler(int signalNumber);
  QSocketNotifier* FNotifier;
};
