#include "community/bbs_server.h"

#include <httplib.h>
#include <sys/socket.h>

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

// A refused body may still be on its way: close rather than read it.
void Answer(httplib::Response& res, const TBBSResponse& r, bool close) {
  res.status = r.Status;
  for (const QByteArray& cookie : r.SetCookies) res.set_header("Set-Cookie", cookie.toStdString());
  if (close) res.set_header("Connection", "close");
  res.set_content(r.Body.toStdString(), r.ContentType.toStdString());
}

}  // namespace

TBBSServer::TBBSServer(TBBSBoard& board) : FBoard(board) {}

TBBSServer::~TBBSServer() { Stop(); }

bool TBBSServer::Start(int port, const QString& host) {
  Stop();
  FServer = std::make_unique<httplib::Server>();
  httplib::Server& s = *FServer;
  s.new_task_queue = [] { return new TBBSTaskQueue(kThreads, kMaxWaiting); };
  // Bodies of other requests above the limit are answered 413.
  s.set_payload_max_length(TBBSBoard::kMaxFormBody);
  s.set_read_timeout(5);
  s.set_write_timeout(5);
  s.set_keep_alive_timeout(2);
  s.set_keep_alive_max_count(20);

  // Connection threads.
  auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    try {
      Answer(res, FBoard.Handle(ToBoardRequest(req)), false);
    } catch (...) {
      res.status = 500;
      res.set_content("", "text/plain");
    }
  };
  s.Get(".*", handle);
  // Posts read their body here rather than in the server, whose own reading
  // refuses URL-encoded forms above 8 KiB and reads a refused body to its end.
  s.Post(".*", [this, handle](const httplib::Request& req, httplib::Response& res,
                              const httplib::ContentReader& reader) {
    try {
      if (req.is_multipart_form_data()) return Answer(res, FBoard.RefusedWriteResponse(), true);
      if (req.has_header("Content-Length") &&
          req.get_header_value<uint64_t>("Content-Length") > static_cast<uint64_t>(TBBSBoard::kMaxFormBody))
        return Answer(res, FBoard.TooLargeResponse(), true);
      std::string body;
      bool tooLarge = false;
      reader([&](const char* data, size_t length) {
        if (body.size() + length > static_cast<size_t>(TBBSBoard::kMaxFormBody)) {
          tooLarge = true;
          return false;
        }
        body.append(data, length);
        return true;
      });
      if (tooLarge) return Answer(res, FBoard.TooLargeResponse(), true);
      httplib::Request withBody = req;
      withBody.body = std::move(body);
      handle(withBody, res);
    } catch (...) {
      res.status = 500;
      res.set_content("", "text/plain");
    }
  });
  s.set_error_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (res.status != 413) return;
    try {
      Answer(res, FBoard.TooLargeResponse(), true);
    } catch (...) {
    }
  });

  // The server listens with a backlog of 5; a burst of listeners connecting
  // at once then loses requests. The listening socket is noted here and its
  // backlog raised once it listens.
  int listenFd = -1;
  s.set_socket_options([&listenFd](socket_t fd) {
    httplib::default_socket_options(fd);
    listenFd = fd;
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
  if (listenFd >= 0) ::listen(listenFd, kBacklog);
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
