#include "http/board_http_server.h"

#include <strings.h>

#include <cstring>

namespace {

TMhdServer::TLimits BoardLimits(const TBoardServerHooks& hooks) {
  TMhdServer::TLimits limits;
  limits.Backlog = hooks.Backlog;
  limits.Connections = 1000;
  // Enough for a household behind one router; a single stranger cannot hold more.
  limits.PerAddress = 64;
  limits.IdleSeconds = 10;
  // The request head (the body is collected apart, up to MaxBody).
  limits.MemoryPerConnection = 32 * 1024;
  // Answers read and write the board's files: two loops, so that one slow
  // disk access does not hold every connection.
  limits.Threads = static_cast<unsigned>(hooks.Threads > 1 ? 2 : 1);
  return limits;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %xx decoded, "+" kept, a NUL kept as a byte (so that the board sees it and
// refuses the path, where a C string would end there).
std::string PercentDecoded(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const int hi = text[i] == '%' && i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
    const int lo = hi >= 0 ? HexValue(text[i + 2]) : -1;
    if (lo >= 0) {
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

MHD_Result Send(MHD_Connection* connection, const THttpAnswer& a, bool close) {
  MHD_Response* response =
      MHD_create_response_from_buffer(a.Body.size(), const_cast<char*>(a.Body.data()), MHD_RESPMEM_MUST_COPY);
  if (!response) return MHD_NO;
  if (!a.ContentType.empty()) MHD_add_response_header(response, "Content-Type", a.ContentType.c_str());
  for (const std::string& cookie : a.SetCookies) MHD_add_response_header(response, "Set-Cookie", cookie.c_str());
  // A refused body may still be on its way: close rather than read it.
  if (close) MHD_add_response_header(response, "Connection", "close");
  const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(a.Status), response);
  MHD_destroy_response(response);
  return queued;
}

}  // namespace

TBoardHttpServer::TBoardHttpServer(TBoardServerHooks hooks)
    : TMhdServer(BoardLimits(hooks)), FHooks(std::move(hooks)) {}

TBoardHttpServer::~TBoardHttpServer() {
  Stop();
  WaitUntilStopped();  // requests in hand use the hooks
}

MHD_Result TBoardHttpServer::Answer(MHD_Connection* connection, TRequest& request, const char*,
                                    const char* method, const char* uploadData, size_t* uploadSize) {
  const bool post = std::strcmp(method, "POST") == 0;
  if (!request.Started) {
    request.Started = true;
    if (post) {
      const std::string type = Header(connection, "Content-Type");
      if (strncasecmp(type.c_str(), "multipart/form-data", 19) == 0) {
        request.Refused = true;
        return Send(connection, FHooks.RefusedWrite(), true);
      }
      const std::string length = Header(connection, "Content-Length");
      if (!length.empty() && std::strtoull(length.c_str(), nullptr, 10) > FHooks.MaxBody) {
        request.Refused = true;
        return Send(connection, FHooks.TooLarge(), true);
      }
      return MHD_YES;  // the body comes in the next calls
    }
  }
  if (*uploadSize > 0) {
    // A body without a declared length can still run past the limit.
    if (!request.Refused && request.Body.size() + *uploadSize > FHooks.MaxBody) {
      request.Refused = true;
      request.Body.clear();
      *uploadSize = 0;
      return Send(connection, FHooks.TooLarge(), true);
    }
    if (!request.Refused) request.Body.append(uploadData, *uploadSize);
    *uploadSize = 0;
    return MHD_YES;
  }
  if (request.Refused) return MHD_YES;  // answered already
  THttpRequestView view;
  view.Method = method;
  // From the target as sent: the path decoded as cpp-httplib did before, the query as typed.
  const size_t q = request.Target.find('?');
  view.Path = PercentDecoded(request.Target.substr(0, q));
  if (q != std::string::npos) view.Query = request.Target.substr(q + 1);
  view.Body = std::move(request.Body);
  view.Cookie = PercentDecoded(Header(connection, "Cookie"));
  view.RemoteAddress = RemoteAddress(connection);
  THttpAnswer answer;
  try {
    answer = FHooks.Handle(view);
  } catch (...) {
    answer = THttpAnswer{500, "text/plain", "", {}};
  }
  return Send(connection, answer, false);
}
