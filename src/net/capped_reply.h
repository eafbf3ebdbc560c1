#pragma once
// Reads a network reply while it arrives and stops it at a cap: the body is
// taken from the reply as each piece comes (the reply's own buffer is kept
// small), and a reply that runs past the cap is aborted there, so an endless
// or oversized answer costs at most the cap in memory. Thread of the reply.

#include <QByteArray>
#include <QObject>
#include <QString>

class QNetworkReply;

class TCappedReply : public QObject {
  Q_OBJECT
 public:
  // Attach right after the request was sent, before the event loop runs.
  // The reply stays owned by its creator; this object is its child.
  TCappedReply(QNetworkReply* reply, qint64 maxBytes);

  // What arrived (at most the cap); complete once the reply has finished.
  const QByteArray& Body() const { return FBody; }
  // The reply was aborted because it ran past the cap.
  bool Exceeded() const { return FExceeded; }
  // All bytes taken from the reply so far (the cap plus at most one piece).
  qint64 BytesRead() const { return FBytesRead; }
  qint64 MaxBytes() const { return FMaxBytes; }

  // The message for a reply that ran past `maxBytes`; `what` names the fetch.
  static QString TooLargeText(const QString& what, qint64 maxBytes);

 private:
  void Drain();
  QNetworkReply* FReply;
  qint64 FMaxBytes;
  QByteArray FBody;
  qint64 FBytesRead = 0;
  bool FExceeded = false;
};
