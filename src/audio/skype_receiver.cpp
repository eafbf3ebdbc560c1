#include "audio/skype_receiver.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "audio/engine/push_stream.h"

TSkypeReceiver::TSkypeReceiver(TPushStream& masterOfSkype, QObject* parent)
    : QObject(parent), FMaster(masterOfSkype) {}

TSkypeReceiver::~TSkypeReceiver() { Deactivate(); }

bool TSkypeReceiver::Activate(quint16 port) {
  if (FServer) return true;
  auto* server = new QTcpServer(this);
  if (!server->listen(QHostAddress::LocalHost, port)) {
    FError = server->errorString();
    delete server;
    return false;
  }
  FError.clear();
  FServer = server;
  connect(FServer, &QTcpServer::newConnection, this, &TSkypeReceiver::OnNewConnection);
  return true;
}

void TSkypeReceiver::Deactivate() {
  if (!FServer) return;
  // The connections are children of the server and go with it.
  delete FServer;
  FServer = nullptr;
}

bool TSkypeReceiver::CallConnected() const {
  if (!FServer) return false;
  for (const QTcpSocket* socket : FServer->findChildren<QTcpSocket*>())
    if (socket->state() == QAbstractSocket::ConnectedState) return true;
  return false;
}

quint16 TSkypeReceiver::Port() const { return FServer ? FServer->serverPort() : 0; }

void TSkypeReceiver::OnNewConnection() {
  while (QTcpSocket* socket = FServer->nextPendingConnection()) {
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { SkypeRead(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
}

void TSkypeReceiver::SkypeRead(QTcpSocket* socket) {
  ++FReadEvents;
  const QByteArray data = socket->read(kMaxReadBytes);
  if (!data.isEmpty()) {
    FMaster.PutData(data.constData(), size_t(data.size()));
    FBytes += uint64_t(data.size());
  }
  // What is left waits for the next event; Qt raises none for bytes already
  // buffered, so one is queued behind whatever else the loop has to do.
  if (socket->bytesAvailable() > 0) {
    QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(0, this, [this, guard] {
      if (guard) SkypeRead(guard);
    });
  }
}
