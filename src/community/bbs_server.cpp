#include "community/bbs_server.h"

#include <httplib.h>

#include <chrono>

#include "community/bbs_board.h"
#include "community/bbs_task_queue.h"

namespace {

TBBSRequest ToBoardRequest(const httplib::Request& req) {
  TBBSRequest r;
  r.Method = QByteArray::fromStdString(req.method);
  r.Path = QString::fromUtf8(QByteArray::fromStdString(req.path));
  const size_t q = req.target.find('?');
  if (q != std::string::npos) r.Query = QByteArray::fromStdString(req.target.substr(q + 1));
  r.Body = QByteArray::fromStdString(req.body);
  r.Cookie = QByteArray::fromStdString(req.get_header_value("Cookie"));
  r.RemoteAddress = QString::fromStdString(req.remote_addr);
  return r;
}

}  // namespace

TBBSServer::TBBSServer(TBBSBoard& board) : FBoard(board) {}

TBBSServer::~TBBSServer() { Stop(); }

bool TBBSServer::Start(int port, const QString& host) {
  Stop();
  FServer = std::make_unique<httplib::Server>();
  httplib::Server& s = *FServer;
  s.new_task_queue = [] { return new TBBSTaskQueue(kThreads, kMaxWaiting); };
  // Bodies above the limit are answered 413 by the server before they are read.
  s.set_payload_max_length(TBBSBoard::kMaxFormBody);
  s.set_read_timeout(5);
  s.set_write_timeout(5);
  s.set_keep_alive_timeout(2);
  s.set_keep_alive_max_count(20);

  // Connection threads.
  auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    try {
      const TBBSResponse r = FBoard.Handle(ToBoardRequest(req));
      res.status = r.Status;
      for (const QByteArray& cookie : r.SetCookies) res.set_header("Set-Cookie", cookie.toStdString());
      res.set_content(r.Body.toStdString(), r.ContentType.toStdString());
    } catch (...) {
      res.status = 500;
      res.set_content("", "text/plain");
    }
  };
  s.Get(".*", handle);
  s.Post(".*", handle);
  s.set_error_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (res.status != 413) return;
    try {
      const TBBSResponse r = FBoard.TooLargeResponse();
      res.set_content(r.Body.toStdString(), r.ContentType.toStdString());
    } catch (...) {
    }
  });

  const std::string h = host.toStdString();
  if (port == 0) {
    FPort = s.bind_to_any_port(h);
    if (FPort <= 0) return false;
  } else if (!s.bind_to_port(h, port)) {
    return false;
  } else {
    FPort = port;
  }
  FThread = std::thread([this] {
    try {
      FServer->listen_after_bind();
    } catch (...) {
    }
  });
  // Stop() before the thread has begun listening would not reach it.
  while (!FServer->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void TBBSServer::Stop() {
  if (FServer) FServer->stop();
  if (FThread.joinable()) FThread.join();
  FServer.reset();
}
