#include "http/board_http_server.h"

#include "http/bounded_task_queue.h"

namespace {

THttpRequestView ToView(const httplib::Request& req) {
  THttpRequestView v;
  v.Method = req.method;
  v.Path = req.path;
  const size_t q = req.target.find('?');
  if (q != std::string::npos) v.Query = req.target.substr(q + 1);
  v.Body = req.body;
  v.Cookie = req.get_header_value("Cookie");
  v.RemoteAddress = req.remote_addr;
  return v;
}

// A refused body may still be on its way: close rather than read it.
void Answer(httplib::Response& res, const THttpAnswer& a, bool close) {
  res.status = a.Status;
  for (const std::string& cookie : a.SetCookies) res.set_header("Set-Cookie", cookie);
  if (close) res.set_header("Connection", "close");
  res.set_content(a.Body, a.ContentType);
}

void Failed(httplib::Response& res) {
  res.status = 500;
  res.set_content("", "text/plain");
}

}  // namespace

TBoardHttpServer::TBoardHttpServer(TBoardServerHooks hooks)
    : THttplibServer(hooks.Backlog), FHooks(std::move(hooks)) {
  const int threads = FHooks.Threads;
  const int waiting = FHooks.MaxWaiting;
  FServer.new_task_queue = [threads, waiting] { return new TBoundedTaskQueue(threads, waiting); };
  // Bodies of other requests above the limit are answered 413.
  FServer.set_payload_max_length(FHooks.MaxBody);
  FServer.set_read_timeout(5);
  FServer.set_write_timeout(5);
  FServer.set_keep_alive_timeout(2);
  FServer.set_keep_alive_max_count(20);

  // Connection threads.
  auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    try {
      Answer(res, FHooks.Handle(ToView(req)), false);
    } catch (...) {
      Failed(res);
    }
  };
  FServer.Get(".*", handle);
  // Posts read their body here rather than in the server, whose own reading
  // refuses URL-encoded forms above 8 KiB and reads a refused body to its end.
  FServer.Post(".*", [this, handle](const httplib::Request& req, httplib::Response& res,
                                    const httplib::ContentReader& reader) {
    try {
      if (req.is_multipart_form_data()) return Answer(res, FHooks.RefusedWrite(), true);
      if (req.has_header("Content-Length") &&
          req.get_header_value<uint64_t>("Content-Length") > FHooks.MaxBody)
        return Answer(res, FHooks.TooLarge(), true);
      std::string body;
      bool tooLarge = false;
      reader([&](const char* data, size_t length) {
        if (body.size() + length > FHooks.MaxBody) {
          tooLarge = true;
          return false;
        }
        body.append(data, length);
        return true;
      });
      if (tooLarge) return Answer(res, FHooks.TooLarge(), true);
      httplib::Request withBody = req;
      withBody.body = std::move(body);
      handle(withBody, res);
    } catch (...) {
      Failed(res);
    }
  });
  FServer.set_error_handler([this](const httplib::Request&, httplib::Response& res) {
    if (res.status != 413) return;
    try {
      Answer(res, FHooks.TooLarge(), true);
    } catch (...) {
    }
  });
}
