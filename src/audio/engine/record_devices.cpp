#include "audio/engine/record_devices.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/operation.h>

#include "audio/engine/pulse_context.h"

namespace {
struct ListState {
  TPulseMainloop* loop;
  std::vector<TRecordDeviceInfo> devices;
  bool done = false;
};

void OnSource(pa_context*, const pa_source_info* info, int eol, void* user) {
  auto* st = static_cast<ListState*>(user);
  if (eol != 0 || !info) {
    st->done = true;
    st->loop->Signal();
    return;
  }
  if (info->monitor_of_sink != PA_INVALID_INDEX) return;
  st->devices.push_back({info->name ? info->name : "", info->description ? info->description : info->name});
}
}  // namespace

std::vector<TRecordDeviceInfo> TRecordDevices::List(std::string* error) {
  try {
    TPulseMainloop loop;
    TPulseContext context(loop, "Tavirel device list");
    if (!context.Connect()) {
      if (error) *error = context.Error();
      return {};
    }
    ListState st{&loop, {}};
    TPulseMainloop::Lock lock(loop);
    pa_operation* op = pa_context_get_source_info_list(context.get(), &OnSource, &st);
    if (!op) return {};
    loop.WaitFor([&] { return st.done || !context.Alive(); }, TPulseContext::ConnectTimeout);
    if (!st.done) pa_operation_cancel(op);
    pa_operation_unref(op);
    return st.devices;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return {};
  }
}
