/*
 * Runs the board's HTTP server. Start loads the HTTP library and builds a server whose hooks
 * convert each request into a TBBSRequest, hand it to TBBSBoard and convert the response back. It
 * then binds the server and runs Listen on a thread of its own. Stop stops the server, joins that
 * thread and releases the server.
 */
#include "community/bbs_server.h"

#include <chrono>

#include "community/bbs_board.h"
#include "net/http_library.h"

namespace {

// Copies every request field into Qt types; the path is read as UTF-8.
TBBSRequest ToBoardRequest(const THttpRequestView& v) {
  TBBSRequest r;
  r.Method = QByteArray::fromStdString(v.Method);
  r.Path = QString::fromUtf8(QByteArray::fromStdString(v.Path));
  r.Query = QByteArray::fromStdString(v.Query);
  r.Body = QByteArray::fromStdString(v.Body);
  r.Cookie = QByteArray::fromStdString(v.Cookie);
  r.RemoteAddress = QString::fromStdString(v.RemoteAddress);
  return r;
}

THttpAnswer ToAnswer(const TBBSResponse& r) {
  THttpAnswer a;
  a.Status = r.Status;
  a.ContentType = r.ContentType.toStdString();
  a.Body = r.Body.toStdString();
  for (const QByteArray& cookie : r.SetCookies) a.SetCookies.push_back(cookie.toStdString());
  return a;
}

}  // namespace

TBBSServer::TBBSServer(TBBSBoard& board) : FBoard(board) {}

TBBSServer::~TBBSServer() { Stop(); }

bool TBBSServer::Start(int port, const QString& host) {
  // Any running server is torn down first, so the object never holds two listeners or two threads.
  Stop();
  FLibraryError.clear();
  std::string error;
  const THttpModuleApi* http = THttpLibrary::Api(&error);
  if (!http) {
    FLibraryError = QString::fromStdString(error);
    return false;
  }
  TBoardServerHooks hooks;
  hooks.Threads = kThreads;
  hooks.Backlog = kBacklog;
  hooks.MaxBody = TBBSBoard::kMaxFormBody;
  // The server's event-loop threads.
  hooks.Handle = [this](const THttpRequestView& v) { return ToAnswer(FBoard.Handle(ToBoardRequest(v))); };
  hooks.TooLarge = [this] { return ToAnswer(FBoard.TooLargeResponse()); };
  hooks.RefusedWrite = [this] { return ToAnswer(FBoard.RefusedWriteResponse()); };
  // A null server from the library takes the same bound <= 0 path as a failed bind. FLibraryError
  // stays empty in that case, so LibraryError only explains a library that could not load.
  FServer.reset(http->NewBoardServer(hooks));
  const int bound = FServer ? FServer->Bind(host.toStdString(), port) : -1;
  if (bound <= 0) {
    FServer.reset();
    return false;
  }
  FPort = bound;
  FThread = std::thread([this] { FServer->Listen(); });
  // Stop() before the thread has begun listening would not reach it.
  while (!FServer->IsRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

void TBBSServer::Stop() {
  if (FServer) FServer->Stop();
  // The thread is joined after Stop so that Listen has returned before reset destroys the server
  // it runs on.
  if (FThread.joinable()) FThread.join();
  FServer.reset();
}
