/*
 * Creates the context with the loop locked and hooks StateChanged, which mirrors readiness in
 * FAlive and signals the loop so Connect's wait rechecks. Connect waits until the context is
 * ready, has failed or has timed out. The destructor unhooks the callback before disconnecting.
 */
#include "audio/engine/pulse_context.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/thread-mainloop.h>

TPulseContext::TPulseContext(TPulseMainloop& loop, const char* clientName, bool sharedMemory) : FLoop(loop) {
  TPulseMainloop::Lock lock(FLoop);
  pa_proplist* props = pa_proplist_new();
  if (!sharedMemory) pa_proplist_sets(props, PA_PROP_CONTEXT_FORCE_DISABLE_SHM, "yes");
  FContext = pa_context_new_with_proplist(FLoop.Api(), clientName, props);
  pa_proplist_free(props);
  // A null context is left for Connect to report.
  if (FContext) pa_context_set_state_callback(FContext, &TPulseContext::StateChanged, this);
}

TPulseContext::~TPulseContext() {
  if (!FContext) return;
  TPulseMainloop::Lock lock(FLoop);
  // Unhooked first, so the state changes that disconnecting causes never reach this object.
  pa_context_set_state_callback(FContext, nullptr, nullptr);
  pa_context_disconnect(FContext);
  pa_context_unref(FContext);
}

void TPulseContext::StateChanged(pa_context* c, void* self) {
  auto* me = static_cast<TPulseContext*>(self);
  const pa_context_state_t state = pa_context_get_state(c);
  me->FAlive.store(state == PA_CONTEXT_READY);
  me->FLoop.Signal();
}

bool TPulseContext::Connect() {
  if (!FContext) {
    FError = "pa_context_new failed";
    return false;
  }
  TPulseMainloop::Lock lock(FLoop);
  if (pa_context_connect(FContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    FError = pa_strerror(pa_context_errno(FContext));
    return false;
  }
  const bool settled = FLoop.WaitFor(
      [this] {
        const pa_context_state_t state = pa_context_get_state(FContext);
        // Stops on READY or on any state past connecting, such as FAILED.
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
      },
      ConnectTimeout);
  if (pa_context_get_state(FContext) == PA_CONTEXT_READY) return true;
  // Not settled means timed out, when the context has no error to report.
  FError = settled ? pa_strerror(pa_context_errno(FContext)) : "no answer from the sound server";
  return false;
}
