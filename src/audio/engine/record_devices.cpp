/*
 * Lists the sound server's recording devices over a temporary connection by requesting the source
 * and sink lists together, then waiting on the main loop until both callbacks report their end.
 * Sources that monitor a sink are held back and appended after the real inputs. Each is captioned
 * with the description of the sink it monitors, taken from the sink list.
 */
#include "audio/engine/record_devices.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/operation.h>

#include <map>

#include "audio/engine/pulse_context.h"

namespace {

// Both lists arrive on the main loop's thread, under its lock.
struct ListState {
  TPulseMainloop* loop;
  std::vector<TRecordDeviceInfo> sources;
  std::vector<std::pair<uint32_t, std::string>> monitors;  // (sink index, source name)
  std::map<uint32_t, std::string> sinkNames;               // sink index → description
  bool sourcesDone = false;
  bool sinksDone = false;
};

void OnSource(pa_context*, const pa_source_info* info, int eol, void* user) {
  auto* st = static_cast<ListState*>(user);
  // The end-of-list call (eol nonzero) or a null entry marks this list done and wakes List, which
  // is waiting on the loop.
  if (eol != 0 || !info) {
    st->sourcesDone = true;
    st->loop->Signal();
    return;
  }
  const std::string name = info->name ? info->name : "";
  // A source with a monitored sink index is a monitor; it is set aside so it can be named after
  // that sink.
  if (info->monitor_of_sink != PA_INVALID_INDEX) {
    st->monitors.emplace_back(info->monitor_of_sink, name);
    return;
  }
  st->sources.push_back({name, info->description ? info->description : name, false});
}

void OnSink(pa_context*, const pa_sink_info* info, int eol, void* user) {
  auto* st = static_cast<ListState*>(user);
  if (eol != 0 || !info) {
    st->sinksDone = true;
    st->loop->Signal();
    return;
  }
  st->sinkNames[info->index] = info->description ? info->description : (info->name ? info->name : "");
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
    ListState st{&loop, {}, {}, {}};
    // Holding the loop's lock from before the requests until the wait keeps the callbacks from
    // touching `st` before List waits on it.
    TPulseMainloop::Lock lock(loop);
    pa_operation* sources = pa_context_get_source_info_list(context.get(), &OnSource, &st);
    pa_operation* sinks = pa_context_get_sink_info_list(context.get(), &OnSink, &st);
    // If either request could not start, any started one is cancelled and the result is empty.
    if (!sources || !sinks) {
      for (pa_operation* op : {sources, sinks})
        if (op) {
          pa_operation_cancel(op);
          pa_operation_unref(op);
        }
      return {};
    }
    // Ends when both lists are complete, when the connection dies, or at the timeout; the lists
    // then hold whatever had arrived.
    loop.WaitFor([&] { return (st.sourcesDone && st.sinksDone) || !context.Alive(); },
                 TPulseContext::ConnectTimeout);
    for (pa_operation* op : {sources, sinks}) {
      // A request still running after the timeout is cancelled, so its callback does not reach
      // `st` after List returns.
      if (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_operation_cancel(op);
      pa_operation_unref(op);
    }
    // The desktop's own playback comes after the recording devices, named by
    // the output device it is heard on.
    std::vector<TRecordDeviceInfo> devices = std::move(st.sources);
    for (const auto& [sink, name] : st.monitors) {
      const auto known = st.sinkNames.find(sink);
      // A monitor whose sink is missing from the sink list is captioned with its own source name
      // instead.
      devices.push_back({name, MonitorCaption(known != st.sinkNames.end() ? known->second : name), true});
    }
    return devices;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return {};
  }
}

std::string TRecordDevices::MonitorCaption(const std::string& sinkDescription) {
  return "モニター: " + sinkDescription;
}
