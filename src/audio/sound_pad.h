#pragma once
// One sound pad's sound: a file from the sound folder playing on the output
// device at the pad's level, so that the disc jockey hears it, and, given a
// mixer for the air, the same sound into it: the processing chain mixes it
// into the master signal, so listeners hear the pad too. Main thread.

#include <QString>
#include <memory>
#include <string>

class TFilePlayer;
class TMixer;
class TPushStream;

class TSoundPad {
 public:
  // `air`: the mixer the chain adds to what goes on air (null: the device only).
  explicit TSoundPad(std::string device = {}, TMixer* air = nullptr);
  ~TSoundPad();

  // Replaces the pad's sound; false (and no sound) when the file cannot be opened.
  bool Open(const QString& path);
  void Close();
  bool HasStream() const { return FPlayer != nullptr; }
  // From the start, also while it is already playing.
  void Play();
  void Stop();
  bool Playing() const;
  // 0..1
  void SetLevel(double level);
  double Level() const { return FLevel; }

 private:
  const std::string FDevice;
  TMixer* const FAir;
  std::shared_ptr<TPushStream> FTap;  // the pad's way into FAir, while a sound is open
  std::unique_ptr<TFilePlayer> FPlayer;
  double FLevel = 0.5;
};
