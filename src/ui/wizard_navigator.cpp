/*
 * Moves through the wizard's pages, skipping those whose show flag is off, and after each move
 * sets which of the three buttons may be pressed.
 */
#include "ui/wizard_navigator.h"

QString TWizardNavigator::Caption(int page) {
  switch (page) {
    case pgWelcome: return QStringLiteral("カンタン設定ウィザードへようこそ");
    case pgServer: return QStringLiteral("サーバー設定");
    case pgProgram: return QStringLiteral("番組情報");
    case pgAudio: return QStringLiteral("音声圧縮");
    case pgCalibration: return QStringLiteral("オーディオ校正補助");
    case pgConnection: return QStringLiteral("接続テスト");
    case pgComplete: return QStringLiteral("ウィザードの完了");
    default: return QString();
  }
}

void TWizardNavigator::SetChoices(bool server, bool program, bool audio, bool calibration) {
  // Only the flags change; the current page and the button states stay as they are until the next
  // move.
  FShowFlag = {true, server, program, audio, calibration, server, true};
}

void TWizardNavigator::Next() {
  // The completion page is always visited, so the walk ends there at the latest.
  while (FPage < kPageCount - 1) {
    ++FPage;
    // E.g. with only audio chosen, Next from welcome skips server and program to reach the audio
    // page, then skips calibration and the connection test to reach completion.
    if (FShowFlag[FPage]) break;
  }
  FPrevEnabled = true;
  FNextEnabled = FPage != kPageCount - 1;
  FCompleteEnabled = FPage == kPageCount - 1;
}

void TWizardNavigator::Prev() {
  // The welcome flag is true in every array SetChoices writes, so the walk stops there at the
  // latest.
  while (FPage > 0) {
    --FPage;
    if (FShowFlag[FPage]) break;
  }
  FPrevEnabled = FPage != pgWelcome;
  FNextEnabled = FPage != kPageCount - 1;
  // A page reached backwards is never the last one, so Complete is off.
  FCompleteEnabled = false;
}

void TWizardNavigator::Reset() {
  FPage = pgWelcome;
  FPrevEnabled = false;
  FNextEnabled = true;
  // The show flags are kept as they were.
  FCompleteEnabled = false;
}
