#pragma once
// One sound pad's sound: a file from the sound folder playing on the output
// device (not through the processing chain) at the pad's level. Main thread.

#include <QString>
#include <memory>
#include <string>

class TFilePlayer;

class TSoundPad {
 public:
  explicit TSoundPad(std::string device = {});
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
  std::unique_ptr<TFilePlayer> FPlayer;
  double FLevel = 0.5;
};
