/*
 * Runs a loopback HTTP server on its own thread that serves the relay list, the compressed index
 * and an admin XML page, each from settable content. The setters and the request handlers share
 * fields under `FLock`, because the handlers run on the server thread. A status other than 200
 * replaces every answer, and the index handler and admin handler store the last Accept-Encoding
 * header and the last query string for the tests to read.
 */
#include "community/fake_directory.h"

#include <httplib.h>
#include <zlib.h>

#include <chrono>

QByteArray FakeDirectory::Compress(const QByteArray& data, TCoding coding) {
  if (coding == TCoding::None) return data;
  // Returns a fixed 24-byte body that is not a valid compressed stream, for testing decode
  // failures.
  if (coding == TCoding::Broken) return QByteArray("\x1f\x8b\x08\x00garbage-not-a-stream", 24);
  // The zlib windowBits convention: 15 + 16 adds a gzip wrapper, 15 a zlib wrapper, and -15 gives
  // raw deflate with no wrapper.
  const int windowBits = coding == TCoding::Gzip ? 15 + 16 : coding == TCoding::Deflate ? 15 : -15;
  z_stream zs{};
  deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
  // `deflateBound` gives the largest possible output for this input, and the extra 64 bytes leave
  // room, so a single `Z_FINISH` call can write the whole stream.
  QByteArray out(static_cast<qsizetype>(deflateBound(&zs, data.size())) + 64, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  // Cuts the buffer down to the bytes actually written.
  out.truncate(static_cast<qsizetype>(zs.total_out));
  deflateEnd(&zs);
  return out;
}

FakeDirectory::FakeDirectory() : FServer(new httplib::Server) {
  // Locks on its own and releases the lock before returning, so the handler can lock again
  // afterwards.
  const auto failed = [this](httplib::Response& res) {
    std::lock_guard lock(FLock);
    if (FStatus == 200) return false;
    res.status = FStatus;
    return true;
  };
  FServer->Get("/stats/server.dat", [this, failed](const httplib::Request&, httplib::Response& res) {
    if (failed(res)) return;
    std::lock_guard lock(FLock);
    res.set_content(FRelayList.toStdString(), "text/plain");
  });
  FServer->Get("/stats/list.v2.zdat", [this, failed](const httplib::Request& req, httplib::Response& res) {
    ++FIndexRequests;
    {
      std::lock_guard lock(FLock);
      FAcceptEncoding = req.get_header_value("Accept-Encoding");
    }
    if (failed(res)) return;
    std::lock_guard lock(FLock);
    // Indexed by the integer value of `TCoding`, so its order must follow the enum's declaration
    // order.
    static const char* const kNames[] = {"", "gzip", "deflate", "deflate", "gzip"};
    if (FCoding != TCoding::None) res.set_header("Content-Encoding", kNames[static_cast<int>(FCoding)]);
    res.set_content(Compress(FIndex, FCoding).toStdString(), "application/octet-stream");
  });
  FServer->Get("/admin.cgi", [this, failed](const httplib::Request& req, httplib::Response& res) {
    {
      std::lock_guard lock(FLock);
      // When there is no '?', `find` returns npos, and npos + 1 wraps to 0, so the whole target is
      // stored.
      FShoutcastQuery = req.target.substr(req.target.find('?') + 1);
    }
    if (failed(res)) return;
    std::lock_guard lock(FLock);
    res.set_content(FShoutcastXml.toStdString(), "text/xml");
  });
  // Binds to a free loopback port chosen at run time, so several instances do not collide.
  FPort = static_cast<quint16>(FServer->bind_to_any_port("127.0.0.1"));
  // Spins until the server runs, so a request sent right after construction is not refused.
  FThread = std::thread([this] { FServer->listen_after_bind(); });
  while (!FServer->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeDirectory::~FakeDirectory() {
  // Stops the server first so that `listen_after_bind` returns and the join can finish, and only
  // then deletes the server the thread was using.
  FServer->stop();
  FThread.join();
  delete FServer;
}

void FakeDirectory::SetRelayList(const QByteArray& body) {
  std::lock_guard lock(FLock);
  FRelayList = body;
}

void FakeDirectory::SetIndex(const QByteArray& sjisText, TCoding coding) {
  std::lock_guard lock(FLock);
  FIndex = sjisText;
  FCoding = coding;
}

void FakeDirectory::SetShoutcastXml(const QByteArray& xml) {
  std::lock_guard lock(FLock);
  FShoutcastXml = xml;
}

void FakeDirectory::SetStatus(int status) {
  std::lock_guard lock(FLock);
  FStatus = status;
}

std::string FakeDirectory::LastAcceptEncoding() const {
  std::lock_guard lock(FLock);
  return FAcceptEncoding;
}

std::string FakeDirectory::LastShoutcastQuery() const {
  std::lock_guard lock(FLock);
  return FShoutcastQuery;
}
