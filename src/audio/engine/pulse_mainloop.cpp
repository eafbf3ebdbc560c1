#include "audio/engine/pulse_mainloop.h"

#include <pulse/thread-mainloop.h>

TPulseMainloop::TPulseMainloop() : FLoop(pa_threaded_mainloop_new()) {
  if (!FLoop) throw std::runtime_error("pa_threaded_mainloop_new failed");
  if (pa_threaded_mainloop_start(FLoop) < 0) {
    pa_threaded_mainloop_free(FLoop);
    throw std::runtime_error("pa_threaded_mainloop_start failed");
  }
}

TPulseMainloop::~TPulseMainloop() {
  pa_threaded_mainloop_stop(FLoop);
  pa_threaded_mainloop_free(FLoop);
}

pa_mainloop_api* TPulseMainloop::Api() const { return pa_threaded_mainloop_get_api(FLoop); }
void TPulseMainloop::Signal() { pa_threaded_mainloop_signal(FLoop, 0); }
void TPulseMainloop::Wait() { pa_threaded_mainloop_wait(FLoop); }

TPulseMainloop::Lock::Lock(TPulseMainloop& loop) : FLoop(loop) { pa_threaded_mainloop_lock(FLoop.get()); }
TPulseMainloop::Lock::~Lock() { pa_threaded_mainloop_unlock(FLoop.get()); }
