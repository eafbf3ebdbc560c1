/*
 * Converts between the pages' current values and the wizard's choices. Seed maps the pages into
 * choices, Refresh merges a reshown wizard's edits with newer page values, and Build turns choices
 * into a completion, in its two-argument form dropping each part the seed would write the same.
 * The three quality tables share one index, so a QualityIndex stands for one figure in each
 * encoding in both directions.
 */
#include "ui/wizard_completion.h"

#include <algorithm>
#include <cstdlib>

#include "platform/service_hosts.h"

namespace wizard_completion {
namespace {

// Per quality: "コンパクト", "標準", "高音質".
constexpr int kMp3Kbps[] = {32, 64, 96};
// Ogg figures are TrackQuality positions, not bitrates.
constexpr int kOggPosition[] = {0, 1, 10};
constexpr int kAacKbps[] = {16, 32, 48};

// The quality whose figure is nearest to `value` (the first of equals).
template <size_t N>
int NearestQuality(const int (&figures)[N], int value) {
  // Only a strictly smaller distance replaces best, so ties keep the lower index: MP3 48 kbps is
  // 16 from both 32 and 64 and seeds index 0.
  int best = 0;
  for (int q = 1; q < static_cast<int>(N); ++q)
    if (std::abs(figures[q] - value) < std::abs(figures[best] - value)) best = q;
  return best;
}

// A relay is the same relay whatever its congestion figure says today.
bool SameRelay(const std::optional<TWizardRelay>& a, const std::optional<TWizardRelay>& b) {
  // Two absent relays count as the same; one absent and one present differ.
  if (!a || !b) return !a && !b;
  return a->Host == b->Host && a->Port == b->Port;
}

}  // namespace

QString DefaultCharset(TWizardChoices::TDest dest) {
  return dest == TWizardChoices::dLadio ? QStringLiteral("Shift-JIS") : QStringLiteral("UTF-8");
}

TWizardChoices Seed(const TWizardCurrent& now) {
  TWizardChoices c;
  const QString host = now.Server.Server.trimmed();
  const QString domain = QString::fromLatin1(hosts::kLadioDomain);
  // A host equal to the domain, or ending in a dot and the domain, counts as Ladio, case aside;
  // text that merely ends with the domain letters does not.
  const bool ladio = host.compare(domain, Qt::CaseInsensitive) == 0 ||
                     host.endsWith(QLatin1Char('.') + domain, Qt::CaseInsensitive);
  // Server type 1 goes to SHOUTcast before the Ladio host test is made.
  if (now.Server.Type == 1) {
    c.Dest = TWizardChoices::dShoutcast;
    c.ShoutServer = host;
    c.ShoutPort = now.Server.Port;
    c.ShoutPass = now.Server.Password;
  } else if (ladio) {
    c.Dest = TWizardChoices::dLadio;
    // The pages' password is not carried over for Ladio, and the relay's third field is 0, which
    // SameRelay ignores.
    c.Relay = TWizardRelay{host, now.Server.Port, 0};
  } else {
    c.Dest = TWizardChoices::dIcecast;
    c.IceServer = host;
    c.IcePort = now.Server.Port;
    c.IcePass = now.Server.Password;
  }
  // Only "utf-8" in any case seeds UTF-8; every other value, empty included, seeds Shift-JIS.
  c.Charset = now.Charset.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0 ? QStringLiteral("UTF-8")
                                                                                     : QStringLiteral("Shift-JIS");
  const TWizardProgramValues& p = now.Program;
  c.Title = p.Title;
  c.Genre = p.Genre;
  c.Explain = p.Explain;
  c.URL = p.URL;
  c.Mount = p.Mount;
  c.DJ = p.DJ;
  const TWizardAudioValues& a = now.Audio;
  switch (a.EncType) {
    case 2:
      c.Encoding = TWizardChoices::eOgg;
      c.QualityIndex = NearestQuality(kOggPosition, a.TrackQuality);
      break;
    case 3:
      c.Encoding = TWizardChoices::eAAC;
      // toInt gives 0 for text that is not a number, which is nearest the lowest figure, so such
      // text seeds index 0.
      c.QualityIndex = NearestQuality(kAacKbps, a.ComboAACBit.toInt());
      break;
    default:
      c.Encoding = TWizardChoices::eMP3;
      c.QualityIndex = NearestQuality(kMp3Kbps, a.EncodeBrate.toInt());
      break;
  }
  // Out-of-range page indexes are pulled into the wizard's range: a sample-rate index of 5 becomes
  // 2.
  c.SampleRateIndex = std::clamp(a.EncodeSRateIndex, 0, 2);
  c.ChannelIndex = std::clamp(a.EncodeChannelIndex, 0, 1);
  return c;
}

TWizardChoices Refresh(const TWizardChoices& wizard, const TWizardChoices& before, const TWizardChoices& now) {
  TWizardChoices c = wizard;
  // A value the user left as it was seeded follows the pages.
  const auto follow = [&](auto member) {
    // E.g. Title seeded as "A" and the pages now hold "B": if the wizard still holds "A" the
    // result is "B"; if the user typed "C", "C" stays.
    if (wizard.*member == before.*member) c.*member = now.*member;
  };
  follow(&TWizardChoices::Dest);
  // The relay is compared by host and port only, so a changed third field alone is not treated as
  // the user's edit.
  if (SameRelay(wizard.Relay, before.Relay)) c.Relay = now.Relay;
  follow(&TWizardChoices::IceServer);
  follow(&TWizardChoices::IcePort);
  follow(&TWizardChoices::IcePass);
  follow(&TWizardChoices::ShoutServer);
  follow(&TWizardChoices::ShoutPort);
  follow(&TWizardChoices::ShoutPass);
  follow(&TWizardChoices::Charset);
  follow(&TWizardChoices::Title);
  follow(&TWizardChoices::Genre);
  follow(&TWizardChoices::Explain);
  follow(&TWizardChoices::URL);
  follow(&TWizardChoices::Mount);
  follow(&TWizardChoices::DJ);
  follow(&TWizardChoices::Encoding);
  follow(&TWizardChoices::SampleRateIndex);
  follow(&TWizardChoices::ChannelIndex);
  follow(&TWizardChoices::QualityIndex);
  // The Apply flags are not followed, so the welcome page's check boxes keep what the user set.
  return c;
}

std::optional<TWizardServerValues> ChosenServer(const TWizardChoices& c) {
  switch (c.Dest) {
    case TWizardChoices::dLadio:
      if (!c.Relay) return std::nullopt;
      // Ladio takes the fixed source password and server type 0.
      return TWizardServerValues{c.Relay->Host, c.Relay->Port, QString::fromLatin1(kLadioSourcePassword), 0};
    case TWizardChoices::dIcecast:
      return TWizardServerValues{c.IceServer.trimmed(), c.IcePort, c.IcePass, 0};
    case TWizardChoices::dShoutcast:
      // Type 1 marks SHOUTcast on the General page; the host is trimmed as for Icecast.
      return TWizardServerValues{c.ShoutServer.trimmed(), c.ShoutPort, c.ShoutPass, 1};
  }
  // Reached only for a Dest outside the enum.
  return std::nullopt;
}

TWizardCompletion Build(const TWizardChoices& c) {
  TWizardCompletion out;
  // Charset is written only together with the server.
  if (c.ApplyServer) {
    out.Server = ChosenServer(c);
    out.Charset = c.Charset;
  }
  if (c.ApplyProgram) out.Program = TWizardProgramValues{c.Title, c.Genre, c.Explain, c.URL, c.Mount, c.DJ};
  if (c.ApplyAudio) {
    // Clamped so the table lookups stay inside the three entries.
    const int q = std::clamp(c.QualityIndex, 0, 2);
    TWizardAudioValues a;
    switch (c.Encoding) {
      case TWizardChoices::eMP3:
        // Only MP3 writes the sample-rate and channel indexes; Ogg and AAC leave those fields at
        // their defaults.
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

TWizardCompletion Build(const TWizardChoices& c, const TWizardChoices& seed) {
  TWizardCompletion out = Build(c);
  // The base uses the seed's own Apply flags; a part the user switched off is already empty in out
  // and stays empty.
  const TWizardCompletion base = Build(seed);
  // A part equal to the base is dropped, and a changed part is written whole: changing only the
  // title leaves Server, Charset and Audio empty and writes all six programme fields.
  if (out.Server == base.Server) out.Server.reset();
  if (out.Charset == base.Charset) out.Charset.reset();
  if (out.Program == base.Program) out.Program.reset();
  if (out.Audio == base.Audio) out.Audio.reset();
  return out;
}

}  // namespace wizard_completion
