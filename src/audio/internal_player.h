#pragma once
// The internal player: a playlist of music files, one of which is open and
// plays into the internal mixer, from where the processing chain mixes it
// into the broadcast and the disc jockey's monitor. Everything here runs on
// the main thread; the mixer's reader (the capture thread) decodes the open
// file, and the position and seek requests cross to it without a lock.
//
// The page, the remote control (D-Bus) and the MPRIS player all drive this
// one object.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "audio/tag_record.h"

class TFileStream;
class TMixer;
struct TChainControls;

enum class TPlayStatus { psPlay, psStop };

class TInternalPlayer : public QObject {
  Q_OBJECT
 public:
  struct TSong {
    QString Path;
    TTagRecord Tag;
  };
  // What one position tick saw.
  struct TTick {
    int64_t Position = 0;
    int64_t Length = 0;
    bool Final = false;
  };

  TInternalPlayer(TMixer& mixerOfInternal, TChainControls& controls, QObject* parent = nullptr);
  ~TInternalPlayer() override;  // takes the open file out of the mixer

  // Playlist (SongList).
  const std::vector<TSong>& SongList() const { return FSongList; }
  // Appends a playable file with its tags; other extensions are ignored (false).
  bool RegisterFile(const QString& path);
  // Entries by index; an index outside the list changes nothing (false).
  bool Delete(int index);
  bool MoveUp(int index);
  bool MoveDown(int index);

  // Player operations.
  void OpenFile(const QString& path);
  void Play();
  void Stop();
  void Rewind();
  int64_t GetPosition() const;
  void SetPosition(int64_t bytes);
  int64_t GetMax() const;  // length of the open file in bytes, 0 when none
  double Bytes2Second(int64_t bytes) const { return double(bytes) / (44100.0 * 4.0); }
  // The player gain in dB (−position of the page's gain bar, −90..30).
  int GetVolume() const;
  void SetVolume(int value);
  bool IsPlaying() const;
  bool HasStream() const { return FStream != nullptr; }
  // The decoder has delivered the whole open file.
  bool StreamEnded() const;
  TPlayStatus PlayStatus() const { return FPlayStatus; }
  const TTagRecord& StreamTag() const { return FStreamTag; }
  QString StreamPath() const { return FStreamPath; }
  int PlayIndex() const { return FPlayIndex; }
  // OpenFile, Play and PlayIndex := index, when the entry exists.
  bool PlayEntry(int index);
  bool Next() { return PlayEntry(FPlayIndex + 1); }
  bool Prev() { return PlayEntry(FPlayIndex - 1); }

  // The continuous ("連続再生") and repeat ("リピート") toggles.
  bool Continuous = false;
  bool Repeat = false;

  // The position tick (every second while a file is open): detects the end,
  // announces it once and moves on by the continuous and repeat rules. The
  // core and a page showing the player may both call it.
  TTick Tick();
  bool SongFinal() const { return FSongFinal; }
  bool Posted() const { return FPosted; }

  // The title source "インターナル": artist and title of the open file;
  // nothing while no file is open.
  std::optional<std::pair<QString, QString>> ArtistTitle() const;

 signals:
  void PlaylistChanged();
  // A file was opened, started or stopped.
  void StateChanged();
  void VolumeChanged(int value);
  // The end of the open file, told once per opened file (the remote
  // control's callback is notified from here).
  void SongEnded();
  // Playback has ended for good: a file ended and the continuous and repeat
  // rules start no other (after SongEnded, once per file).
  void ListEnded();

 private:
  void Detach();

  TMixer& FMixer;
  TChainControls& FControls;
  std::vector<TSong> FSongList;
  std::shared_ptr<TFileStream> FStream;
  TTagRecord FStreamTag;
  QString FStreamPath;
  int FPlayIndex = 0;
  TPlayStatus FPlayStatus = TPlayStatus::psStop;
  bool FInMixer = false;
  bool FSongFinal = false;
  bool FPosted = false;
};
