#pragma once
// RAII owner of a libpulse context connected to the sound server named by the
// environment (PULSE_SERVER) or the user's default. Lock rules: construct,
// query and destroy it without holding the loop's lock; it locks itself.

#include <atomic>
#include <string>

#include "audio/engine/pulse_mainloop.h"

struct pa_context;

class TPulseContext {
 public:
  // `sharedMemory` false: the server sends audio inline on the socket instead
  // of in shared-memory blocks. For a small steady stream this is cheaper:
  // every imported block otherwise maps and unmaps the server's pool.
  TPulseContext(TPulseMainloop& loop, const char* clientName, bool sharedMemory = true);
  ~TPulseContext();
  TPulseContext(const TPulseContext&) = delete;
  TPulseContext& operator=(const TPulseContext&) = delete;

  // How long a connect or stream set-up may wait for the server's answer.
  static constexpr std::chrono::milliseconds ConnectTimeout{5000};

  // Connects and waits until the server accepts or refuses (no autospawn),
  // at most ConnectTimeout.
  bool Connect();
  // False once the server has gone away or the connection failed.
  bool Alive() const { return FAlive.load(); }
  pa_context* get() const { return FContext; }
  TPulseMainloop& Loop() const { return FLoop; }
  const std::string& Error() const { return FError; }

 private:
  static void StateChanged(pa_context* c, void* self);
  TPulseMainloop& FLoop;
  pa_context* FContext = nullptr;
  std::atomic<bool> FAlive{false};
  std::string FError;
};
