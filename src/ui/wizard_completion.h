#pragma once
// What the setup wizard's pages hold, what it starts from, and what completing
// the wizard writes into the General and Stream pages. The wizard stores
// nothing itself: the main window applies the completion to the pages. Only
// what the user changed in the wizard is written, so completing it never
// blanks or resets a value the pages hold and the wizard did not touch.

#include <QString>
#include <optional>

#include "ui/wizard_relay_list.h"

// The Ladio service's source password, the General page's default password.
inline constexpr char kLadioSourcePassword[] = "pekun";

struct TWizardChoices {
  // The welcome page's check boxes ("オーディオ校正補助" changes nothing here).
  bool ApplyServer = true, ApplyProgram = true, ApplyAudio = true;

  enum TDest { dLadio, dIcecast, dShoutcast };
  TDest Dest = dLadio;
  std::optional<TWizardRelay> Relay;  // the chosen entry of the relay list
  // How the texts leave for the server: "UTF-8" or "Shift-JIS".
  QString Charset = QStringLiteral("Shift-JIS");
  QString IceServer = QStringLiteral("127.0.0.1");
  int IcePort = 8000;
  QString IcePass;
  QString ShoutServer = QStringLiteral("127.0.0.1");
  int ShoutPort = 8000;
  QString ShoutPass;

  QString Title, Genre, Explain, URL, Mount, DJ;

  enum TEncoding { eMP3, eOgg, eAAC };
  TEncoding Encoding = eMP3;
  int SampleRateIndex = 0;  // "44100 Hz", "22050 Hz", "16000 Hz"
  int ChannelIndex = 0;     // "モノラル", "ステレオ"
  int QualityIndex = 1;     // "コンパクト", "標準", "高音質"
};

// General page: server, port, password and server type (0 Icecast 2, 1 SHOUTcast).
struct TWizardServerValues {
  QString Server;
  int Port = 8000;
  QString Password;
  int Type = 0;
  bool operator==(const TWizardServerValues&) const = default;
};

// General page: the items "Title", "Genre", "Explain", "URL", "Mount" and "DJ".
struct TWizardProgramValues {
  QString Title, Genre, Explain, URL, Mount, DJ;
  bool operator==(const TWizardProgramValues&) const = default;
};

// Stream page. EncType: 1 MP3, 2 Ogg Vorbis, 3 AAC; only that format's fields matter.
struct TWizardAudioValues {
  int EncType = 1;
  int EncodeSRateIndex = 0;   // MP3: entry of EncodeSRate
  int EncodeChannelIndex = 0; // MP3: entry of EncodeChannel
  QString EncodeBrate;        // MP3: "32", "64", "96"
  int TrackQuality = 0;       // Ogg: 0, 1, 10
  QString ComboAACBit;        // AAC: "16", "32", "48"
  int ComboAACType = 1;       // AAC: "LC" (HE cannot be encoded here)
  bool operator==(const TWizardAudioValues&) const = default;
};

struct TWizardCompletion {
  std::optional<TWizardServerValues> Server;
  std::optional<QString> Charset;  // General page: "Charset"
  std::optional<TWizardProgramValues> Program;
  std::optional<TWizardAudioValues> Audio;
};

// The values the pages hold now, as the wizard starts from them.
struct TWizardCurrent {
  TWizardServerValues Server;
  TWizardProgramValues Program;
  TWizardAudioValues Audio;
  QString Charset;
};

namespace wizard_completion {

// Icecast 2 and SHOUTcast servers take UTF-8; the Ladio relays and their
// directory expect Shift_JIS.
QString DefaultCharset(TWizardChoices::TDest dest);

// The wizard's choices that stand for the pages' values: the destination
// from the server (a host of the Ladio domain is a Ladio relay), the
// programme as it is, and the nearest of the wizard's audio choices.
TWizardChoices Seed(const TWizardCurrent& now);

// The wizard's choices when it is shown again: each value the user changed in
// it since `before` was seeded is kept; the others follow the pages (`now`).
TWizardChoices Refresh(const TWizardChoices& wizard, const TWizardChoices& before, const TWizardChoices& now);

// The server the choices name, whether or not it is to be applied; nothing
// for Ladio without a chosen relay.
std::optional<TWizardServerValues> ChosenServer(const TWizardChoices& c);

TWizardCompletion Build(const TWizardChoices& c);
// Build, leaving out every part that equals what `seed` (the pages' values
// the wizard started from) would write: completing writes only changes.
TWizardCompletion Build(const TWizardChoices& c, const TWizardChoices& seed);

}  // namespace wizard_completion
