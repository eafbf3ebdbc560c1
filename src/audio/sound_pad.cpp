#include "audio/sound_pad.h"

#include "audio/engine/file_player.h"
#include "audio/engine/mixer.h"
#include "audio/engine/push_stream.h"

namespace {
// What the tap may hold unread: the player runs about 300 ms ahead of the
// device; more than that is a chain that stopped reading, and stale sound.
constexpr double kTapSeconds = 1.0;
}  // namespace

TSoundPad::TSoundPad(std::string device, TMixer* air) : FDevice(std::move(device)), FAir(air) {}
TSoundPad::~TSoundPad() { Close(); }

bool TSoundPad::Open(const QString& path) {
  Close();
  auto tap = FAir ? std::make_shared<TPushStream>(44100, 2, kTapSeconds) : nullptr;
  FPlayer = TFilePlayer::Open(path.toStdString(), nullptr, FDevice, tap);
  if (!FPlayer) return false;
  FPlayer->SetVolume(FLevel);
  if (tap) {
    FTap = std::move(tap);
    FAir->AddChannel(FTap);
  }
  return true;
}

void TSoundPad::Close() {
  FPlayer.reset();
  if (FTap) FAir->RemoveChannel(FTap.get());
  FTap.reset();
}

void TSoundPad::Play() {
  if (!FPlayer) return;
  FPlayer->Stream().SetPosition(0);
  // What is still queued for the air belongs to the last start.
  if (FTap) FTap->Clear();
  FPlayer->Play();
}

void TSoundPad::Stop() {
  if (FPlayer) FPlayer->Stop();
  if (FTap) FTap->Clear();
}

bool TSoundPad::Playing() const { return FPlayer && FPlayer->Playing(); }

void TSoundPad::SetLevel(double level) {
  FLevel = level;
  if (FPlayer) FPlayer->SetVolume(level);
}
