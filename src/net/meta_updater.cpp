#include "net/meta_updater.h"

#include <QTcpSocket>
#include <chrono>
#include <thread>

namespace {
constexpr int kStepMs = 100;      // how often a waiting worker looks at the terminate request
constexpr int kConnectMs = 5000;  // an unreachable server costs at most this
constexpr int kReplyMs = 5000;    // the reply is read for its status and to close politely
constexpr int kRetriesWhileSourceStarts = 4;
constexpr int kRetryDelayMs = 300;
}  // namespace

TMetaUpdater::~TMetaUpdater() { TerminateAndWait(); }

bool TMetaUpdater::Send(const TMetaUpdateSnapshot& snapshot) {
  if (!snapshot.connected || snapshot.offline) return false;
  if (!FWorker.Running()) {
    FTerminate = false;
    FWorker.Start([this](TMetaUpdateSnapshot& s) {
      Run(s);
      return true;
    });
  }
  return FWorker.Push(snapshot);
}

void TMetaUpdater::TerminateAndWait() {
  FTerminate = true;
  // Drained: an accepted update still reports its end (having sent nothing),
  // and with FTerminate set it returns at once.
  FWorker.Stop(true);
}

void TMetaUpdater::Run(const TMetaUpdateSnapshot& snapshot) {
  QByteArray sent;
  int status = 0;
  try {
    const QByteArray request = TMetaUpdateRequest::HttpRequest(snapshot);
    // Right after a start the server may not have taken the source yet and
    // answers 400 ("Source does not exist"): the title of the start would be
    // lost until the next song, so it is tried again a few times.
    for (int attempt = 0; attempt <= kRetriesWhileSourceStarts && !FTerminate; ++attempt) {
      if (attempt > 0) {
        for (int waited = 0; !FTerminate && waited < kRetryDelayMs; waited += kStepMs)
          std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
        if (FTerminate) break;
      }
      if (Exchange(snapshot, request, &status)) sent = request;
      if (status != 400) break;
    }
  } catch (...) {
    // A failed update only means the title does not change on the server.
  }
  if (!FTerminate && FOnAnswered) {
    try {
      FOnAnswered(status);
    } catch (...) {
    }
  }
  if (FOnFinished) {
    try {
      FOnFinished(sent);
    } catch (...) {
    }
  }
}

bool TMetaUpdater::Exchange(const TMetaUpdateSnapshot& snapshot, const QByteArray& request, int* status) {
  *status = 0;
  bool written = false;
  QTcpSocket socket;
  socket.connectToHost(TMetaUpdateRequest::ConnectHost(snapshot.server), static_cast<quint16>(snapshot.port));
  for (int waited = 0; !FTerminate && waited < kConnectMs; waited += kStepMs)
    if (socket.waitForConnected(kStepMs) || socket.state() == QAbstractSocket::UnconnectedState) break;
  if (!FTerminate && socket.state() == QAbstractSocket::ConnectedState) {
    socket.write(request);
    while (!FTerminate && socket.bytesToWrite() > 0 && socket.waitForBytesWritten(kStepMs)) {
    }
    written = socket.bytesToWrite() == 0;
    QByteArray reply;
    for (int waited = 0; !FTerminate && waited < kReplyMs; waited += kStepMs) {
      socket.waitForReadyRead(kStepMs);
      if (reply.size() < 64) reply += socket.readAll();
      else socket.readAll();
      if (socket.state() != QAbstractSocket::ConnectedState) break;
    }
    *status = TMetaUpdateRequest::ReplyStatus(reply);
  }
  socket.abort();
  return written;
}
