#include "net/meta_updater.h"

#include <QTcpSocket>
#include <chrono>

namespace {
constexpr int kStepMs = 100;      // how often a waiting worker looks at the terminate request
constexpr int kConnectMs = 5000;  // an unreachable server costs at most this
constexpr int kReplyMs = 5000;    // the reply is read only to close politely
}  // namespace

TMetaUpdater::~TMetaUpdater() { TerminateAndWait(); }

bool TMetaUpdater::Send(const TMetaUpdateSnapshot& snapshot) {
  if (!snapshot.connected || snapshot.offline) return false;
  if (FRunning.load()) return false;
  if (FThread.joinable()) FThread.join();  // the last one has finished: reap it
  FTerminate = false;
  FRunning = true;
  FThread = std::thread(&TMetaUpdater::Run, this, snapshot);
  return true;
}

void TMetaUpdater::TerminateAndWait() {
  FTerminate = true;
  if (FThread.joinable()) FThread.join();
  FRunning = false;
}

void TMetaUpdater::Run(TMetaUpdateSnapshot snapshot) {
  QByteArray sent;
  try {
    const QByteArray request = TMetaUpdateRequest::HttpRequest(snapshot);
    QTcpSocket socket;
    socket.connectToHost(TMetaUpdateRequest::ConnectHost(snapshot.server), static_cast<quint16>(snapshot.port));
    for (int waited = 0; !FTerminate && waited < kConnectMs; waited += kStepMs)
      if (socket.waitForConnected(kStepMs) || socket.state() == QAbstractSocket::UnconnectedState) break;
    if (!FTerminate && socket.state() == QAbstractSocket::ConnectedState) {
      socket.write(request);
      while (!FTerminate && socket.bytesToWrite() > 0 && socket.waitForBytesWritten(kStepMs)) {
      }
      if (socket.bytesToWrite() == 0) sent = request;
      for (int waited = 0; !FTerminate && waited < kReplyMs; waited += kStepMs) {
        socket.waitForReadyRead(kStepMs);
        socket.readAll();
        if (socket.state() != QAbstractSocket::ConnectedState) break;
      }
    }
    socket.abort();
  } catch (...) {
    // A failed update only means the title does not change on the server.
  }
  if (FOnFinished) {
    try {
      FOnFinished(sent);
    } catch (...) {
    }
  }
  FRunning = false;
}
