/*
 * Accepts connections on a fixed TCP port while active, discards whatever clients send and deletes
 * each one once it disconnects. Deactivate, also run by the destructor, stops listening and aborts
 * the clients still connected.
 */
#include "app/startup_listener.h"

#include <QTcpServer>
#include <QTcpSocket>

TStartupListener::TStartupListener(quint16 port, QObject* parent)
    : QObject(parent), FServer(new QTcpServer(this)), FPort(port) {
  connect(FServer, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* client = FServer->nextPendingConnection()) {
      FClients.insert(client);
      // Reading and dropping the data keeps it from piling up in the socket.
      connect(client, &QTcpSocket::readyRead, client, [client] { client->readAll(); });
      connect(client, &QTcpSocket::disconnected, this, [this, client] {
        FClients.remove(client);
        client->deleteLater();
      });
    }
  });
}

TStartupListener::~TStartupListener() { Deactivate(); }

bool TStartupListener::Activate() {
  if (FServer->isListening()) return true;
  return FServer->listen(QHostAddress::Any, FPort);
}

void TStartupListener::Deactivate() {
  FServer->close();
  const QSet<QTcpSocket*> clients = FClients;
  FClients.clear();
  for (QTcpSocket* c : clients) {
    // Cutting this object's handlers first keeps abort from removing and deleting the client a
    // second time.
    c->disconnect(this);
    c->abort();
    c->deleteLater();
  }
}

bool TStartupListener::Active() const { return FServer->isListening(); }

quint16 TStartupListener::Port() const { return FServer->serverPort(); }
