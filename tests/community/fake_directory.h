#pragma once
// A local stand-in for the Ladio directory server and for a SHOUTcast server's
// statistics page: real HTTP (cpp-httplib) on 127.0.0.1, serving the bodies a
// test sets, the programme index under the content coding it chooses.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

class FakeDirectory {
 public:
  enum class TCoding { None, Gzip, Deflate, RawDeflate, Broken };

  FakeDirectory();
  ~FakeDirectory();
  FakeDirectory(const FakeDirectory&) = delete;
  FakeDirectory& operator=(const FakeDirectory&) = delete;

  quint16 Port() const { return FPort; }
  QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(FPort); }

  // What is served; set before or between requests. Status other than 200
  // answers every path with that status and no body.
  void SetRelayList(const QByteArray& body);
  void SetIndex(const QByteArray& sjisText, TCoding coding);
  void SetShoutcastXml(const QByteArray& xml);
  void SetStatus(int status);

  // The Accept-Encoding of the last index request and the query of the last
  // SHOUTcast statistics request.
  std::string LastAcceptEncoding() const;
  std::string LastShoutcastQuery() const;
  int IndexRequests() const { return FIndexRequests.load(); }

  // zlib helpers for building fixtures.
  static QByteArray Compress(const QByteArray& data, TCoding coding);

 private:
  httplib::Server* FServer;
  std::thread FThread;
  quint16 FPort = 0;
  mutable std::mutex FLock;
  QByteArray FRelayList, FIndex, FShoutcastXml;
  TCoding FCoding = TCoding::None;
  int FStatus = 200;
  std::string FAcceptEncoding, FShoutcastQuery;
  std::atomic<int> FIndexRequests{0};
};
