/*
 * Binds the settings model to the services in both directions. A model Changed signal runs Apply,
 * which pushes the value into whichever targets exist. Signals from the mute mirror, player and
 * title service write back through SetValue, which emits nothing for an equal value, so a round
 * trip stops there. ApplyAll replays every value. TakeCustomTitleSource writes the custom source's
 * seven keys with FTakingCustom set, then applies them once.
 */
#include "app/station_links.h"

#include "app/sink_state.h"
#include "app/station_model.h"
#include "audio/audio_system.h"
#include "audio/internal_player.h"
#include "audio/live_mute_mirror.h"
#include "net/custom_meta_source.h"
#include "net/title_service.h"

namespace {

const QString kLiveMute = QStringLiteral("LiveSettings/Mute");
const QString kPlayerLevel = QStringLiteral("InternalSettings/PlayerLevel");
const QString kMetaSource = QStringLiteral("Meta/Source");
const QString kMetaAutoSend = QStringLiteral("Meta/AutoSend");

}  // namespace

TStationLinks::TStationLinks(TStationModel& model, const TTargets& targets, QObject* parent)
    : QObject(parent), FModel(model), F(targets) {
  connect(&FModel, &TStationModel::Changed, this, &TStationLinks::Apply);
  if (F.liveMute)
    connect(F.liveMute, &TLiveMuteMirror::Changed, this,
            [this](bool muted) { FModel.SetValue(kLiveMute, muted); });
  if (F.player)
    connect(F.player, &TInternalPlayer::VolumeChanged, this,
            [this](int volume) { FModel.SetValue(kPlayerLevel, -volume); });
  if (F.titles) {
    connect(F.titles, &TTitleService::SourceChanged, this,
            [this](TMetaSource source) { FModel.SetValue(kMetaSource, static_cast<int>(source)); });
    connect(F.titles, &TTitleService::AutoSendChanged, this,
            [this](bool on) { FModel.SetValue(kMetaAutoSend, on); });
  }
}

// Every key is pushed, changed or not, because targets may not yet hold values that equal the
// model's defaults. The model emits nothing for those.
void TStationLinks::ApplyAll() {
  const TSettingsValues& values = FModel.Values();
  for (const TSettingKey& key : SettingKeys()) Apply(key.Id(), values.value(key.Id()));
}

void TStationLinks::Apply(const QString& id, const QVariant& value) {
  // Both conversions are made for every id. Each branch below uses only the one that suits its own
  // ids.
  const int i = value.toInt();
  const bool b = value.toBool();
  if (F.audio) {
    TChainControls& c = F.audio->Controls();
    // Positions the chain reads, by settings id.
    static const QHash<QString, std::atomic<int> TChainControls::*> positions = {
        {QStringLiteral("MasterVolume/Level"), &TChainControls::MasterVolumeTrack},
        {QStringLiteral("Mixing/LiveNew"), &TChainControls::VolumeLive},
        {QStringLiteral("Mixing/PlayerNew"), &TChainControls::VolumePlayer},
        {QStringLiteral("Mixing/SkypeNew"), &TChainControls::VolumeSkype},
        {QStringLiteral("Mixing/VMixNew"), &TChainControls::VolumeVMix},
        {QStringLiteral("InternalSettings/PlayerListenLevel"), &TChainControls::InternalVolume},
        {QStringLiteral("InternalSettings/SkypeLevel"), &TChainControls::ScrollDest},
        {QStringLiteral("InternalSettings/VMixLevel"), &TChainControls::ScrollVMix},
        {QStringLiteral("LiveSettings/LiveLevel"), &TChainControls::PreScrollBar},
        {QStringLiteral("Livein/Gate"), &TChainControls::TrackGate},
        {QStringLiteral("Livein/Limitter"), &TChainControls::TrackLimitter},
    };
    static const QHash<QString, std::atomic<bool> TChainControls::*> flags = {
        {QStringLiteral("MasterVolume/Mute"), &TChainControls::SpeedMasterMute},
        {QStringLiteral("InternalSettings/Mute"), &TChainControls::SpeedInternalMute},
        {QStringLiteral("Livein/UseGate"), &TChainControls::CheckGate},
        {QStringLiteral("Livein/UseLimitter"), &TChainControls::CheckLimitter},
        {QStringLiteral("Livein/Subsonic"), &TChainControls::SpeedSubsonic},
    };
    // The value is stored through the member pointer into that atomic. The Mixing ids also reach
    // the sink below.
    if (const auto p = positions.constFind(id); p != positions.constEnd()) (c.*(*p)).store(i);
    if (const auto f = flags.constFind(id); f != flags.constEnd()) (c.*(*f)).store(b);
    if (id == QLatin1String("LiveSettings/UseEq")) F.audio->LiveEq().SetEnabled(b);
    if (id == QLatin1String("Livein/UseAGC")) F.audio->LiveAgc().SetEnabled(b);
    // The text after "LiveEq/" is the band number counted from 1: "LiveEq/3" with value 12 sets
    // band index 2 to 12.
    if (id.startsWith(QLatin1String("LiveEq/"))) F.audio->LiveEq().SetPosition(id.mid(7).toInt() - 1, i);
  }
  if (F.sink) {
    // The Internal page's meters are scaled by the Advance page's volumes.
    if (id == QLatin1String("Mixing/LiveNew")) F.sink->VolumeLivePosition.store(i);
    if (id == QLatin1String("Mixing/SkypeNew")) F.sink->VolumeSkypePosition.store(i);
    if (id == QLatin1String("Mixing/VMixNew")) F.sink->VolumeVMixPosition.store(i);
  }
  if (id == kLiveMute && F.liveMute) F.liveMute->SetMuted(b);
  // The comparison skips a volume the player already has, so the player's own VolumeChanged does
  // not come back as another SetVolume.
  if (id == kPlayerLevel && F.player && F.player->GetVolume() != -i) F.player->SetVolume(-i);
  if (F.titles) {
    // Integers outside the enum's range are not passed to the title service, though the model
    // still holds them.
    if (id == kMetaSource && i >= 0 && i <= static_cast<int>(TMetaSource::Custom))
      F.titles->SetSource(static_cast<TMetaSource>(i));
    if (id == kMetaAutoSend) F.titles->SetAutoSend(b);
    // A change to any of these keys rebuilds the whole custom source from the model.
    if (id.startsWith(QLatin1String("Meta/Custom")) || id == QLatin1String("Meta/URL") ||
        id == QLatin1String("Meta/File") || id == QLatin1String("Meta/WindowClass"))
      ApplyCustomTitleSource();
  }
}

void TStationLinks::TakeCustomTitleSource() {
  const TCustomMetaSource* custom = F.titles ? F.titles->CustomSource() : nullptr;
  if (!custom) return;
  const TCustomMetaKind kind = custom->Kind;
  // All fields are copied before the first write, since every SetValue can re-enter Apply.
  const QString url = custom->Url, file = custom->FileName, windowClass = custom->WindowClass;
  FTakingCustom = true;  // half-written, the model would put a mix of old and new back
  FModel.SetValue(QStringLiteral("Meta/CustomUseURL"), kind == TCustomMetaKind::Url);
  FModel.SetValue(QStringLiteral("Meta/CustomUseFile"), kind == TCustomMetaKind::File);
  FModel.SetValue(QStringLiteral("Meta/CustomUseWindowClass"), kind == TCustomMetaKind::WindowClass);
  FModel.SetValue(QStringLiteral("Meta/CustomDisable"), kind == TCustomMetaKind::Disabled);
  FModel.SetValue(QStringLiteral("Meta/URL"), url);
  FModel.SetValue(QStringLiteral("Meta/File"), file);
  FModel.SetValue(QStringLiteral("Meta/WindowClass"), windowClass);
  FTakingCustom = false;
  // One apply from the model's now complete state, after the flag is cleared.
  ApplyCustomTitleSource();
}

void TStationLinks::ApplyCustomTitleSource() {
  // This is reached only when F.titles is set: Apply checks it, and TakeCustomTitleSource returns
  // earlier without it.
  TCustomMetaSource* custom = F.titles->CustomSource();
  if (!custom || FTakingCustom) return;
  // One flag per choice, as the file keeps them; read in file order like
  // radio buttons, the last flag set wins ("off" is the last).
  const auto on = [this](const char* id) { return FModel.Bool(QString::fromLatin1(id)); };
  // Example: if both CustomUseFile and CustomUseURL are true, File wins. If no flag is set, the
  // result is Disabled.
  custom->Kind = on("Meta/CustomDisable")          ? TCustomMetaKind::Disabled
                 : on("Meta/CustomUseWindowClass") ? TCustomMetaKind::WindowClass
                 : on("Meta/CustomUseFile")        ? TCustomMetaKind::File
                 : on("Meta/CustomUseURL")         ? TCustomMetaKind::Url
                                                   : TCustomMetaKind::Disabled;
  custom->Url = FModel.Text(QStringLiteral("Meta/URL"));
  custom->FileName = FModel.Text(QStringLiteral("Meta/File"));
  custom->WindowClass = FModel.Text(QStringLiteral("Meta/WindowClass"));
}
