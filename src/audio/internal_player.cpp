#include "audio/internal_player.h"

#include <algorithm>

#include "audio/chain_controls.h"
#include "audio/engine/file_stream.h"
#include "audio/engine/mixer.h"
#include "audio/music_files.h"

TInternalPlayer::TInternalPlayer(TMixer& mixerOfInternal, TChainControls& controls, QObject* parent)
    : QObject(parent), FMixer(mixerOfInternal), FControls(controls) {}

TInternalPlayer::~TInternalPlayer() { Detach(); }

bool TInternalPlayer::RegisterFile(const QString& path) {
  if (!TMusicFiles::IsPlayable(path)) return false;
  FSongList.push_back({path, TTagRecord::Read(path)});
  emit PlaylistChanged();
  return true;
}

bool TInternalPlayer::Delete(int index) {
  if (index < 0 || index >= int(FSongList.size())) return false;
  FSongList.erase(FSongList.begin() + index);
  emit PlaylistChanged();
  return true;
}

bool TInternalPlayer::MoveUp(int index) {
  if (index <= 0 || index >= int(FSongList.size())) return false;
  std::swap(FSongList[index], FSongList[index - 1]);
  emit PlaylistChanged();
  return true;
}

bool TInternalPlayer::MoveDown(int index) {
  if (index < 0 || index + 1 >= int(FSongList.size())) return false;
  std::swap(FSongList[index], FSongList[index + 1]);
  emit PlaylistChanged();
  return true;
}

void TInternalPlayer::Detach() {
  if (FStream && FInMixer) FMixer.RemoveChannel(FStream.get());
  FInMixer = false;
  FControls.InternalPlaying = false;
}

void TInternalPlayer::OpenFile(const QString& path) {
  FPosted = false;
  FSongFinal = false;
  FPlayStatus = TPlayStatus::psStop;
  Detach();
  // The mixer keeps its own reference until its reader has let go.
  FStream.reset();
  FStreamTag = TTagRecord::Read(path);
  FStreamPath = path;
  FStream = TFileStream::Open(path.toStdString());
  emit StateChanged();
}

void TInternalPlayer::Play() {
  if (FStream && !FInMixer) {
    FMixer.AddChannel(FStream);
    FInMixer = true;
  }
  FControls.InternalPlaying = FStream != nullptr;
  FPlayStatus = TPlayStatus::psPlay;
  FPosted = false;
  emit StateChanged();
}

void TInternalPlayer::Stop() {
  Detach();
  FPlayStatus = TPlayStatus::psStop;
  emit StateChanged();
}

void TInternalPlayer::Rewind() {
  // Out of the mixer first: its reader would otherwise move on from 0.
  Detach();
  if (FStream) FStream->SetPosition(0);
  FPlayStatus = TPlayStatus::psStop;
  emit StateChanged();
}

int64_t TInternalPlayer::GetPosition() const {
  if (!FStream) return 0;
  // A seek waiting for the reader counts as done.
  return FStream->Position();
}

void TInternalPlayer::SetPosition(int64_t bytes) {
  if (!FStream) return;
  FStream->SetPosition(std::clamp<int64_t>(bytes, 0, std::max<int64_t>(GetMax(), 0)));
  FSongFinal = false;
}

int64_t TInternalPlayer::GetMax() const {
  if (!FStream) return 0;
  // The container's length is an estimate for some formats; once the decoder
  // has ended, what it delivered is the length.
  if (FStream->Ended()) return FStream->Position();
  return std::max<int64_t>(FStream->Length(), FStream->Position());
}

int TInternalPlayer::GetVolume() const { return -FControls.IntlPreScrollBar.load(); }

void TInternalPlayer::SetVolume(int value) {
  value = std::clamp(value, -90, 30);
  FControls.IntlPreScrollBar = -value;
  emit VolumeChanged(value);
}

bool TInternalPlayer::StreamEnded() const { return FStream && FStream->Ended(); }

bool TInternalPlayer::IsPlaying() const {
  return FStream && FPlayStatus == TPlayStatus::psPlay && !FStream->Ended();
}

bool TInternalPlayer::PlayEntry(int index) {
  if (index < 0 || index >= int(FSongList.size())) return false;
  OpenFile(FSongList[index].Path);
  Play();
  FPlayIndex = index;
  emit StateChanged();
  return true;
}

TInternalPlayer::TTick TInternalPlayer::Tick() {
  TTick t;
  if (!FStream) return t;
  t.Position = GetPosition();
  t.Length = GetMax();
  // While the mixer reads the file, its decoder says where the end is: the
  // container's length is only an estimate for some formats, and a file that
  // falls short of it would otherwise never end. A file out of the mixer ends
  // when its position has been set to its length.
  FSongFinal = FStream->Ended() || (!FInMixer && t.Length > 0 && t.Position >= t.Length);
  t.Final = FSongFinal;
  if (!FSongFinal) return t;
  const bool firstSight = !FPosted;
  if (firstSight) {
    FPosted = true;
    emit SongEnded();
  }
  bool moved = false;
  if (Continuous) {
    moved = PlayEntry(FPlayIndex + 1) || (Repeat && PlayEntry(0));
  } else if (Repeat) {
    moved = PlayEntry(FPlayIndex);
  }
  if (firstSight && !moved) emit ListEnded();
  return t;
}

std::optional<std::pair<QString, QString>> TInternalPlayer::ArtistTitle() const {
  if (!FStream) return std::nullopt;
  return std::make_pair(FStreamTag.Artist, FStreamTag.Name);
}
