#include "community/listener_poll.h"

#include <QUrl>

#include "community/directory_client.h"
#include "community/http_get.h"
#include "community/ladio_index.h"
#include "community/listener_counts.h"

namespace {

// A server's statistics pages: a few hundred bytes per mount or listener, so
// this holds tens of thousands of either.
constexpr qint64 kMaxStatistics = 8 * 1024 * 1024;

QUrl ServerUrl(const TMonitorBroadcast& b, const QString& path, const QByteArray& encodedQuery = {}) {
  QString host = b.Server.trimmed();
  if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
    host = host.mid(1, host.size() - 2);
  QUrl url;
  url.setScheme(b.Tls ? QStringLiteral("https") : QStringLiteral("http"));
  url.setHost(host);
  url.setPort(b.Port);
  url.setPath(path);
  if (!encodedQuery.isEmpty()) url.setQuery(QString::fromLatin1(encodedQuery), QUrl::StrictMode);
  return url;
}

// A decimal integer of the index, or nothing when the text is not one.
std::optional<qint32> IndexNumber(const QString& text) {
  bool ok = false;
  const int value = text.toInt(&ok, 10);
  if (!ok) return std::nullopt;
  return value;
}

}  // namespace

TListenerPoll::TListenerPoll(QObject* parent) : QObject(parent) { qRegisterMetaType<TMonitorMessage>(); }

TListenerPoll::~TListenerPoll() { TerminateAndWait(); }

bool TListenerPoll::Start(const TListenerPollSnapshot& snapshot) {
  if (FRunning.load() || snapshot.Broadcast.Offline) return false;
  if (FThread.joinable()) FThread.join();  // the previous poll has ended: only reap it
  FCancel = false;
  FRunning = true;
  FThread = std::thread(&TListenerPoll::Run, this, snapshot);
  return true;
}

void TListenerPoll::ResetBroadcast() {
  std::lock_guard lock(FSeenLock);
  FSeenIds.clear();
  FPeakSeen = 0;
}

void TListenerPoll::TerminateAndWait() {
  FCancel = true;
  if (FThread.joinable()) FThread.join();
  FRunning = false;
}

void TListenerPoll::Post(int w, qint32 v, const TLadioRecord& record) {
  if (FCancel.load()) return;
  TMonitorMessage m{w, v, record};
  // Queued: the worker never waits on the owner's thread. A poll destroyed
  // before the event is handled takes the event with it.
  QMetaObject::invokeMethod(
      this, [this, m]() { emit Delivered(m); }, Qt::QueuedConnection);
}

void TListenerPoll::PostFailure(const QString& message) {
  if (FCancel.load() || message.isEmpty()) return;
  QMetaObject::invokeMethod(
      this, [this, message]() { emit Failed(message); }, Qt::QueuedConnection);
}

void TListenerPoll::Run(TListenerPollSnapshot snapshot) {
  try {
    if (snapshot.Broadcast.ServerType == 1)
      RunShoutcast(snapshot.Broadcast);
    else
      RunLadio(snapshot);
  } catch (...) {
    // A poll that failed is a poll without results; the next minute polls again.
  }
  FRunning = false;
  if (!FCancel.load())
    QMetaObject::invokeMethod(
        this, [this]() { emit Finished(); }, Qt::QueuedConnection);
}

void TListenerPoll::RunShoutcast(const TMonitorBroadcast& b) {
  THttpGetRequest request;
  // The password is percent-encoded: sent as typed, a "&" or "#" in it would
  // cut the query short and the server would refuse a correct password.
  request.Url = ServerUrl(b, QStringLiteral("/admin.cgi"),
                          "pass=" + QUrl::toPercentEncoding(b.Password) + "&mode=viewxml");
  request.Headers = {{"User-Agent", "Mozilla/4.0 (compatible; Tavirel)"}};
  request.MaxBytes = kMaxStatistics;
  request.What = QStringLiteral("サーバーの統計");
  request.PinnedSha256 = b.PinnedSha256;
  const THttpGetReply reply = HttpGet(request, &FCancel);
  if (reply.TooLarge) PostFailure(reply.Error);
  const TListenerCounts counts = listener_counts::FromShoutcastXml(reply.Ok ? reply.Body : QByteArray());
  Post(1, counts.Current);
  Post(2, counts.Total.value_or(0));
  Post(3, counts.Peak);
  Post(4, 0);
}

void TListenerPoll::RunLadio(const TListenerPollSnapshot& s) {
  const TMonitorBroadcast& b = s.Broadcast;
  const TDirectoryClient directory(s.DirectoryHost);
  const auto index = directory.FetchIndex(&FCancel);
  if (FCancel.load()) return;
  PostFailure(directory.LastError());
  Post(0, 0);
  const auto own =
      ladio_index::FindOwnProgram(index.value_or(QList<TLadioRecord>()), b.Server, b.Port, b.Mount);
  if (!own) {
    RunIcecast(b);
    return;
  }
  Post(0, 1, *own);
  int w = 1;
  for (const char* name : {"CLN", "CLNS", "MAX"}) {
    const auto value = IndexNumber(own->Value(QString::fromLatin1(name)));
    if (!value) return;  // a damaged record ends this poll; the next minute polls again
    Post(w++, *value);
  }
  Post(4, 0);
}

void TListenerPoll::RunIcecast(const TMonitorBroadcast& b) {
  // The mount's listener list, with the source's own credentials.
  THttpGetRequest list;
  list.Url =
      ServerUrl(b, QStringLiteral("/admin/listclients"), "mount=" + QUrl::toPercentEncoding(b.Mount, "/"));
  list.Headers = {{"Authorization", "Basic " + (QByteArray("source:") + b.Password.toUtf8()).toBase64()}};
  list.MaxBytes = kMaxStatistics;
  list.What = QStringLiteral("サーバーのリスナー一覧");
  list.PinnedSha256 = b.PinnedSha256;
  const THttpGetReply listReply = HttpGet(list, &FCancel);
  if (listReply.TooLarge) PostFailure(listReply.Error);
  std::optional<QList<qint64>> ids;
  if (listReply.Ok) ids = listener_counts::IcecastListenerIds(listReply.Body, b.Mount);

  THttpGetRequest status;
  status.Url = ServerUrl(b, QStringLiteral("/status-json.xsl"));
  status.MaxBytes = kMaxStatistics;
  status.What = QStringLiteral("サーバーの状態");
  status.PinnedSha256 = b.PinnedSha256;
  const THttpGetReply statusReply = HttpGet(status, &FCancel);
  if (statusReply.TooLarge) PostFailure(statusReply.Error);
  std::optional<TListenerCounts> counts;
  if (statusReply.Ok) counts = listener_counts::FromIcecastStatusJson(statusReply.Body, b.Mount);
  if (FCancel.load()) return;

  std::optional<qint32> total;
  qint32 peakSeen = 0;
  if (ids) {
    std::lock_guard lock(FSeenLock);
    for (qint64 id : *ids) FSeenIds.insert(id);
    FPeakSeen = std::max<qint32>(FPeakSeen, static_cast<qint32>(ids->size()));
    total = static_cast<qint32>(FSeenIds.size());
    peakSeen = FPeakSeen;
  }
  if (counts) {
    Post(1, counts->Current);
    if (total) Post(2, *total);
    Post(3, counts->Peak);
  } else if (ids) {
    Post(1, static_cast<qint32>(ids->size()));
    Post(2, *total);
    Post(3, peakSeen);
  }
  Post(4, 0);
}
