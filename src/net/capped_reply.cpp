#include "net/capped_reply.h"

#include <QNetworkReply>

namespace {
// The reply's own buffer: the network layer stops reading from the socket
// while this much waits to be taken.
constexpr qint64 kReadBuffer = 64 * 1024;
}  // namespace

TCappedReply::TCappedReply(QNetworkReply* reply, qint64 maxBytes)
    : QObject(reply), FReply(reply), FMaxBytes(maxBytes) {
  reply->setReadBufferSize(kReadBuffer);
  connect(reply, &QNetworkReply::readyRead, this, &TCappedReply::Drain);
  // Connected before the owner's own handler, so the last piece is in Body() when that runs.
  connect(reply, &QNetworkReply::finished, this, &TCappedReply::Drain);
}

void TCappedReply::Drain() {
  while (!FExceeded && FReply->bytesAvailable() > 0) {
    const QByteArray piece = FReply->read(std::min<qint64>(FReply->bytesAvailable(), kReadBuffer));
    if (piece.isEmpty()) break;
    FBytesRead += piece.size();
    if (FBody.size() + piece.size() > FMaxBytes) {
      FExceeded = true;
      FReply->abort();
      return;
    }
    FBody += piece;
  }
}

QString TCappedReply::TooLargeText(const QString& what, qint64 maxBytes) {
  const QString size = maxBytes >= 1024 * 1024 ? QStringLiteral("%1 MiB").arg(maxBytes / (1024 * 1024))
                                               : QStringLiteral("%1 KiB").arg(maxBytes / 1024);
  return QStringLiteral("%1の応答が大きすぎるため、受信を打ち切りました（上限 %2）。").arg(what, size);
}
