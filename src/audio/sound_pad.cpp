#include "audio/sound_pad.h"

#include "audio/engine/file_player.h"

TSoundPad::TSoundPad(std::string device) : FDevice(std::move(device)) {}
TSoundPad::~TSoundPad() = default;

bool TSoundPad::Open(const QString& path) {
  Close();
  FPlayer = TFilePlayer::Open(path.toStdString(), nullptr, FDevice);
  if (FPlayer) FPlayer->SetVolume(FLevel);
  return FPlayer != nullptr;
}

void TSoundPad::Close() { FPlayer.reset(); }

void TSoundPad::Play() {
  if (!FPlayer) return;
  FPlayer->Stream().SetPosition(0);
  FPlayer->Play();
}

void TSoundPad::Stop() {
  if (FPlayer) FPlayer->Stop();
}

bool TSoundPad::Playing() const { return FPlayer && FPlayer->Playing(); }

void TSoundPad::SetLevel(double level) {
  FLevel = level;
  if (FPlayer) FPlayer->SetVolume(level);
}
