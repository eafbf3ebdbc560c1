#pragma once
// The setup wizard's page order: which pages are visited (ShowFlag), the
// current page, and which of "< 前へ", "次へ >" and "完了" may be pressed.
// Page 0 (welcome) and the last page (completion) are always visited; the
// others follow the welcome page's four choices, the connection test going
// with the server page.

#include <QString>
#include <array>

class TWizardNavigator {
 public:
  enum TPage { pgWelcome, pgServer, pgProgram, pgAudio, pgCalibration, pgConnection, pgComplete, kPageCount };

  // The heading of each page.
  static QString Caption(int page);

  // From the four check boxes ("サーバー設定", "番組設定", "音声圧縮", "オーディオ校正補助").
  void SetChoices(bool server, bool program, bool audio, bool calibration);
  bool ShowFlag(int page) const { return FShowFlag[page]; }

  int Page() const { return FPage; }
  // Moves to the next (previous) visited page; stays on the last (first).
  void Next();
  void Prev();
  // Back to the welcome page (after completing).
  void Reset();

  bool PrevEnabled() const { return FPrevEnabled; }
  bool NextEnabled() const { return FNextEnabled; }
  bool CompleteEnabled() const { return FCompleteEnabled; }

 private:
  std::array<bool, kPageCount> FShowFlag{true, true, true, true, true, true, true};
  int FPage = pgWelcome;
  bool FPrevEnabled = false, FNextEnabled = true, FCompleteEnabled = false;
};
