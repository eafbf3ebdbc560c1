#include "ui/wizard_completion.h"

#include <algorithm>

namespace wizard_completion {
namespace {

// Per quality: "コンパクト", "標準", "高音質".
constexpr int kMp3Kbps[] = {32, 64, 96};
constexpr int kOggPosition[] = {0, 1, 10};
constexpr int kAacKbps[] = {16, 32, 48};

}  // namespace

std::optional<TWizardServerValues> ChosenServer(const TWizardChoices& c) {
  switch (c.Dest) {
    case TWizardChoices::dLadio:
      if (!c.Relay) return std::nullopt;
      return TWizardServerValues{c.Relay->Host, c.Relay->Port, QString::fromLatin1(kLadioSourcePassword), 0};
    case TWizardChoices::dIcecast:
      return TWizardServerValues{c.IceServer.trimmed(), c.IcePort, c.IcePass, 0};
    case TWizardChoices::dShoutcast:
      return TWizardServerValues{c.ShoutServer.trimmed(), c.ShoutPort, c.ShoutPass, 1};
  }
  return std::nullopt;
}

TWizardCompletion Build(const TWizardChoices& c) {
  TWizardCompletion out;
  if (c.ApplyServer) out.Server = ChosenServer(c);
  if (c.ApplyProgram) out.Program = TWizardProgramValues{c.Title, c.Genre, c.Explain, c.URL, c.Mount, c.DJ};
  if (c.ApplyAudio) {
    const int q = std::clamp(c.QualityIndex, 0, 2);
    TWizardAudioValues a;
    switch (c.Encoding) {
      case TWizardChoices::eMP3:
        a.EncType = 1;
        a.EncodeSRateIndex = c.SampleRateIndex;
        a.EncodeChannelIndex = c.ChannelIndex;
        a.EncodeBrate = QString::number(kMp3Kbps[q]);
        break;
      case TWizardChoices::eOgg:
        a.EncType = 2;
        a.TrackQuality = kOggPosition[q];
        break;
      case TWizardChoices::eAAC:
        a.EncType = 3;
        a.ComboAACBit = QString::number(kAacKbps[q]);
        a.ComboAACType = 1;
        break;
    }
    out.Audio = a;
  }
  return out;
}

}  // namespace wizard_completion
