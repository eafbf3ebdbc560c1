#pragma once
// The nine page classes the main window hosts, in tab order. The Sound page
// implements TSoundPadKeys (audio/sound_pad_keys.h) and is registered with
// TForm1::SetSoundPads, so its hot keys work.

#include "audio/ui/form_effect.h"
#include "audio/ui/form_graph.h"
#include "audio/ui/form_internal.h"
#include "audio/ui/form_sound.h"
#include "audio/ui/form_tool.h"
#include "community/ui/form_monitor.h"
#include "encode/ui/form_stream.h"
#include "ui/form_advance.h"
#include "ui/form_general.h"
