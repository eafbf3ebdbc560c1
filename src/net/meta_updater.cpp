#include "net/meta_updater.h"

#include <poll.h>

#include <QElapsedTimer>
#include <QTcpSocket>
#include <chrono>
#include <thread>

#include "net/tls_client.h"

namespace {
constexpr int kStepMs = 100;      // how often a waiting worker looks at the terminate request
constexpr int kConnectMs = 5000;  // an unreachable server costs at most this
constexpr int kReplyMs = 5000;    // the reply is read for its status and to close politely
constexpr int kRetriesWhileSourceStarts = 4;
constexpr int kRetryDelayMs = 300;
constexpr int kReplyKept = 64;    // bytes of the reply kept for its status

// Waits up to kStepMs for what a TLS call asked of the socket.
void AwaitSocket(int fd, TTlsClient::TIo io) {
  pollfd p{fd, static_cast<short>(io == TTlsClient::TIo::WantWrite ? POLLOUT : POLLIN), 0};
  ::poll(&p, 1, kStepMs);
}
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
  if (!FTerminate && socket.state() == QAbstractSocket::ConnectedState && snapshot.tls) {
    // The socket is only connected by Qt here: every byte goes through the TLS session on its descriptor.
    QByteArray reply;
    written = ExchangeTls(snapshot, static_cast<int>(socket.socketDescriptor()), request, &reply);
    *status = TMetaUpdateRequest::ReplyStatus(reply);
  } else if (!FTerminate && socket.state() == QAbstractSocket::ConnectedState) {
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

bool TMetaUpdater::ExchangeTls(const TMetaUpdateSnapshot& snapshot, int fd, const QByteArray& request,
                               QByteArray* reply) {
  TTlsClient tls(fd, TMetaUpdateRequest::ConnectHost(snapshot.server), snapshot.pinnedSha256);
  if (!tls.Handshake(kConnectMs, -1, [this] { return FTerminate.load(); })) return false;
  QElapsedTimer clock;
  clock.start();
  qsizetype sent = 0;
  TTlsClient::TIo io = TTlsClient::TIo::Done;
  while (!FTerminate && sent < request.size() && clock.elapsed() < kReplyMs) {
    const int n = tls.Write(request.constData() + sent, static_cast<int>(request.size() - sent), &io);
    if (n > 0) sent += n;
    else if (io == TTlsClient::TIo::WantRead || io == TTlsClient::TIo::WantWrite) AwaitSocket(fd, io);
    else break;
  }
  const bool written = sent == request.size();
  char buffer[4096];
  while (written && !FTerminate && clock.elapsed() < kReplyMs) {
    const int n = tls.Read(buffer, sizeof buffer, &io);
    if (n > 0) {
      if (reply->size() < kReplyKept) reply->append(buffer, n);
    } else if (io == TTlsClient::TIo::WantRead || io == TTlsClient::TIo::WantWrite) {
      AwaitSocket(fd, io);
    } else {
      break;  // the server closed, as it does after its answer
    }
  }
  tls.Shutdown();
  return written;
}
