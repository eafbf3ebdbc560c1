/*
 * Owns a threaded main loop, started in the constructor and stopped in the destructor. Lock, Wait
 * and Signal wrap the loop's lock and condition. WaitFor adds a time event that signals at the
 * deadline, so a Wait cannot outlast the timeout.
 */
#include "audio/engine/pulse_mainloop.h"

#include <pulse/mainloop-api.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

TPulseMainloop::TPulseMainloop() : FLoop(pa_threaded_mainloop_new()) {
  if (!FLoop) throw std::runtime_error("pa_threaded_mainloop_new failed");
  if (pa_threaded_mainloop_start(FLoop) < 0) {
    // The destructor won't run after a throw, so the loop is freed here.
    pa_threaded_mainloop_free(FLoop);
    throw std::runtime_error("pa_threaded_mainloop_start failed");
  }
}

TPulseMainloop::~TPulseMainloop() {
  // Stopping joins the loop thread, hence the destructor's rules.
  pa_threaded_mainloop_stop(FLoop);
  pa_threaded_mainloop_free(FLoop);
}

pa_mainloop_api* TPulseMainloop::Api() const { return pa_threaded_mainloop_get_api(FLoop); }
void TPulseMainloop::Signal() { pa_threaded_mainloop_signal(FLoop, 0); }
void TPulseMainloop::Wait() { pa_threaded_mainloop_wait(FLoop); }

TPulseMainloop::Lock::Lock(TPulseMainloop& loop) : FLoop(loop) { pa_threaded_mainloop_lock(FLoop.get()); }
TPulseMainloop::Lock::~Lock() { pa_threaded_mainloop_unlock(FLoop.get()); }

namespace {
struct TWaitTimer {
  pa_threaded_mainloop* loop;
  bool expired = false;
};

void OnWaitTimer(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* user) {
  auto* timer = static_cast<TWaitTimer*>(user);
  timer->expired = true;
  pa_threaded_mainloop_signal(timer->loop, 0);
}
}  // namespace

bool TPulseMainloop::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  if (done()) return true;
  TWaitTimer timer{FLoop};
  timeval when{};
  pa_gettimeofday(&when);
  // Example: 5000 ms becomes 5,000,000 µs past now.
  pa_timeval_add(&when, static_cast<pa_usec_t>(timeout.count()) * PA_USEC_PER_MSEC);
  pa_mainloop_api* api = Api();
  pa_time_event* event = api->time_new(api, &when, &OnWaitTimer, &timer);
  while (!done() && !timer.expired) Wait();
  if (event) api->time_free(event);
  return done();
}
