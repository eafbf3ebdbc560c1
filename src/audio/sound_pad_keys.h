#pragma once
// The sound pads as the main window's key hook sees them: the Sound page
// implements this and registers itself with the main window, which then
// plays a pad when its hot key is released anywhere in the program.

class TSoundPadKeys {
 public:
  static constexpr int kPadCount = 10;

  virtual ~TSoundPadKeys() = default;
  // The "ホットキー" box is checked.
  virtual bool HotKeysEnabled() const = 0;
  // The hot key of pad 1..kPadCount as its hot-key control holds it: a key
  // code combined with the modifier bits it was set with (0: none).
  virtual int HotKey(int pad) const = 0;
  // What a click on the pad's play button does.
  virtual void PlayClick(int pad) = 0;
};
