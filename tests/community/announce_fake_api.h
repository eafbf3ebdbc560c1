/*
 * Every GET and POST path goes to one handler on a loopback port chosen at construction, and a
 * separate thread listens on it. The handler logs the request and looks up its answer under a
 * single mutex. A path with no configured answer gets 404 "not found". The answer is copied out,
 * so the reply is written without holding the lock. Set may be called while the server runs and
 * affects only later requests. A held answer blocks its handler until the destructor raises the
 * stopping flag.
 */
#pragma once
// A loopback stand-in for the announcement services (Twitter's OAuth and
// status endpoints, a Mastodon-compatible server): answers each path with a
// configured status and body, records every request, and can hold a path's
// answer back until the server stops (a service that never answers).

#include <httplib.h>

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FakeAnnounceApi {
 public:
  struct Request {
    std::string method, path, authorization, contentType, body;
  };
  struct Answer {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain";
    bool hold = false;  // never answer
  };

  FakeAnnounceApi() {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
      // A copy of the configured answer, taken under the lock, so a concurrent Set cannot change
      // it while the reply is being written.
      Answer a;
      {
        std::lock_guard lock(FLock);
        FRequests.push_back({req.method, req.path, req.get_header_value("Authorization"),
                             req.get_header_value("Content-Type"), req.body});
        const auto it = FAnswers.find(req.path);
        a = it != FAnswers.end() ? it->second : Answer{404, "not found"};
      }
      // The handler waits on the same mutex until stopping is raised, then returns without filling
      // in a response.
      if (a.hold) {
        std::unique_lock lock(FLock);
        FReleased.wait(lock, [this] { return FStopping.load(); });
        return;
      }
      res.status = a.status;
      res.set_content(a.body, a.contentType);
    };
    FServer.Get(".*", handler);
    FServer.Post(".*", handler);
    // Port 0 is never used; the server binds to whatever free port the system gives it, and Base
    // builds the URL from that port.
    FPort = FServer.bind_to_any_port("127.0.0.1");
    FThread = std::thread([this] { FServer.listen_after_bind(); });
    while (!FServer.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Stopping is set under the lock before the notify, so a held handler between its check and its
  // wait cannot miss it. Held handlers are woken before stop and join.
  ~FakeAnnounceApi() {
    {
      std::lock_guard lock(FLock);
      FStopping = true;
    }
    FReleased.notify_all();
    FServer.stop();
    FThread.join();
  }

  void Set(const std::string& path, Answer a) {
    std::lock_guard lock(FLock);
    FAnswers[path] = std::move(a);
  }
  std::vector<Request> Requests() const {
    std::lock_guard lock(FLock);
    return FRequests;
  }
  size_t Count() const {
    std::lock_guard lock(FLock);
    return FRequests.size();
  }
  int Port() const { return FPort; }
  QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(FPort); }

 private:
  httplib::Server FServer;
  int FPort = 0;
  std::thread FThread;
  mutable std::mutex FLock;
  std::condition_variable FReleased;
  std::atomic<bool> FStopping{false};
  std::map<std::string, Answer> FAnswers;
  std::vector<Request> FRequests;
};
