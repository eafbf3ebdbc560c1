#pragma once
// The board's HTTP server: all local addresses, a bounded pool of connection
// threads, form bodies refused unread above the board's limit. Every request
// goes to TBBSBoard::Handle on a connection thread; nothing the board throws
// leaves that thread.

#include <QString>
#include <memory>
#include <thread>

class TBBSBoard;
class THttpServer;

class TBBSServer {
 public:
  static constexpr int kDefaultPort = 4998;
  // Event loops of the board's server (the connections are not bound to threads).
  static constexpr int kThreads = 2;
  static constexpr int kBacklog = 128;

  explicit TBBSServer(TBBSBoard& board);
  ~TBBSServer();
  TBBSServer(const TBBSServer&) = delete;
  TBBSServer& operator=(const TBBSServer&) = delete;

  // Binds `host`:`port` (port 0: a free port) and serves on a thread of its
  // own. False when the port cannot be bound or the HTTP library cannot be
  // loaded.
  bool Start(int port = kDefaultPort, const QString& host = QStringLiteral("0.0.0.0"));
  // Why the last Start could not load the HTTP library; empty otherwise.
  QString LibraryError() const { return FLibraryError; }
  // Stops listening, finishes the running connections and joins the threads.
  void Stop();
  bool Running() const { return FThread.joinable(); }
  // The port actually bound.
  int Port() const { return FPort; }

 private:
  TBBSBoard& FBoard;
  std::unique_ptr<THttpServer> FServer;
  std::thread FThread;
  int FPort = 0;
  QString FLibraryError;
};
