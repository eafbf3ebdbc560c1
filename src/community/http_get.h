#pragma once
// A blocking HTTP GET for worker threads: runs a QNetworkAccessManager of its
// own in a local event loop on the calling thread, so a worker needs no
// long-lived network object. Never call it on the user-interface thread.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <atomic>

struct THttpGetRequest {
  QUrl Url;
  QList<QPair<QByteArray, QByteArray>> Headers;  // raw headers, sent as given
  int TimeoutMs = 15000;                         // no byte for this long ends the request
  qint64 MaxBytes = 4 * 1024 * 1024;             // a longer body ends the request while it arrives
  QString What;                                  // names the fetch in messages
  // For an https URL: the SHA-256 fingerprint ("AB:CD:...") of the one
  // certificate the server may show; empty: the system's authorities decide.
  QByteArray PinnedSha256;
};

struct THttpGetReply {
  bool Ok = false;  // a response with a 2xx status arrived in full
  int Status = 0;   // HTTP status; 0 when no response came
  QByteArray Body;  // as it came (still content-coded when we asked for a coding)
  QByteArray ContentEncoding;
  QString Error;  // why it failed, for logs
  bool TooLarge = false;  // the body ran past MaxBytes; Error is the message to show
};

// Worker thread. `cancel` (may be null) is looked at while waiting; setting it
// aborts the request, which then fails.
THttpGetReply HttpGet(const THttpGetRequest& request, const std::atomic<bool>* cancel = nullptr);
