#pragma once
// What a broadcast reads, taken from the stored settings instead of the
// pages: a run without windows goes on air with exactly what the pages would
// show after loading the same file.

#include "app/settings_keys.h"
#include "app/status_timers.h"
#include "encode/current_mode.h"
#include "encode/stream_choices.h"
#include "platform/program_info.h"

namespace stored_settings {

TProgramInfo Program(const TSettingsValues& values);
// The MP3 engine as stored; one that is not available here is never chosen
// (the first available one is, LAME before GOGO before ACM).
TStreamChoices StreamChoices(const TSettingsValues& values, const TCurrentModes& available);
TReconnectSettings Reconnect(const TSettingsValues& values);

}  // namespace stored_settings
