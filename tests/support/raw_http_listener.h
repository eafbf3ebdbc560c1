#pragma once
// A one-shot loopback listener that records the first request it receives
// (up to the empty line) and answers "200 OK". Runs on its own thread.

#include <atomic>
#include <future>
#include <optional>
#include <string>

namespace testenv {

class RawHttpListener {
 public:
  // holdMs: keep the connection open that long before answering.
  explicit RawHttpListener(int holdMs = 0);
  ~RawHttpListener();
  RawHttpListener(const RawHttpListener&) = delete;
  RawHttpListener& operator=(const RawHttpListener&) = delete;

  int Port() const { return FPort; }
  // The request bytes, or nothing when no connection came within waitMs.
  // Call once.
  std::optional<std::string> Request(int waitMs);

 private:
  std::optional<std::string> Serve(int holdMs);
  int FFd = -1;
  int FPort = 0;
  int FWaitMs = 0;
  bool FStarted = false;
  std::atomic<bool> FStop{false};
  std::promise<void> FGo;
  std::future<std::optional<std::string>> FResult;
};

}  // namespace testenv
