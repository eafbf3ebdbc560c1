#pragma once
// The nine page classes the main window hosts, in tab order. A page whose
// class is not written yet is a placeholder of the same name: when the real
// class exists, replace its line below with the include of its header (and,
// if its constructor needs more, the creation line in TForm1::CreatePages).
// The Sound page implements TSoundPadKeys (audio/sound_pad_keys.h) and is
// registered with TForm1::SetSoundPads in CreatePages, so its hot keys work.

#include "app/ui/placeholder_page.h"
#include "audio/ui/form_effect.h"
#include "audio/ui/form_graph.h"
#include "encode/ui/form_stream.h"
#include "ui/form_advance.h"
#include "ui/form_general.h"

#define TV_PLACEHOLDER_PAGE(Name, Caption)                                              \
  class Name : public TPlaceholderPage {                                                \
   public:                                                                              \
    explicit Name(QWidget* parent = nullptr) : TPlaceholderPage(QStringLiteral(Caption), parent) {} \
  };

TV_PLACEHOLDER_PAGE(TFormInternal, "インターナル")
TV_PLACEHOLDER_PAGE(TFormSound, "サウンド")
TV_PLACEHOLDER_PAGE(TFormMonitor, "モニタリング")
TV_PLACEHOLDER_PAGE(TFormTool, "ツール")

#undef TV_PLACEHOLDER_PAGE
