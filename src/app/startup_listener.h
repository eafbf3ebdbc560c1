#pragma once
// A TCP listener that runs from the first show of the main window until the
// delayed start-up step: whatever a client sends meanwhile is read and
// dropped. A port already in use is not an error.

#include <QObject>
#include <QSet>

class QTcpServer;
class QTcpSocket;

class TStartupListener : public QObject {
  Q_OBJECT
 public:
  static constexpr quint16 kPort = 48409;

  explicit TStartupListener(quint16 port = kPort, QObject* parent = nullptr);
  ~TStartupListener() override;

  // True when listening.
  bool Activate();
  // Stops listening and closes every connection.
  void Deactivate();
  bool Active() const;
  quint16 Port() const;

 private:
  QTcpServer* FServer;
  quint16 FPort;
  QSet<QTcpSocket*> FClients;
};
