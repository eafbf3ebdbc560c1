// The main window's part of the dead-air warning: beside the status line the
// core writes, a balloon from the tray and a short tone for the disc jockey.
#include "app/broadcast_core.h"
#include "app/silence_guard.h"
#include "app/ui/form1.h"
#include "audio/warning_sound.h"

void TForm1::CreateSilenceAlert() {
  PlayWarningSound = [this] {
    if (!FWarningSound) FWarningSound = std::make_unique<TWarningSound>();
    FWarningSound->Play();  // no sound server: the status line and the balloon still say it
  };
  // The guard warns only when the warning is chosen; the stops alone are silent here.
  connect(Core.Silence, &TSilenceGuard::SilenceDetected, this, [this] {
    const QString warning = Core.Silence->Warning();
    if (warning.isEmpty() || FShutdownDone) return;
    if (ShowBalloon) ShowBalloon(QStringLiteral("無音の警告"), warning);
    if (PlayWarningSound) PlayWarningSound();
  });
}
