#pragma once
// The headless side of the end-to-end tests: the application object of a
// test binary without windows, and a broadcast core given its settings,
// waited for and shut down the way the program does it.

#include <QCoreApplication>
#include <QString>
#include <QVariant>
#include <initializer_list>
#include <memory>
#include <utility>

#include "app/broadcast_core.h"
#include "app/status_timers.h"
#include "audio/audio_system.h"
#include "e2e_support.h"
#include "support/event_pump.h"

namespace e2e {

// The binary's application object, made by the first call (its name is the
// binary's) and never destroyed: Qt keeps static state.
inline QCoreApplication& CoreApp(const char* binaryName) {
  static int argc = 1;
  static QByteArray name(binaryName);
  static char* argv[] = {name.data(), nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  return *app;
}

// A core answering its dialogs from a script, with the stored settings of
// `programDir` loaded, as the program starts it; *dialogs is the script.
inline std::unique_ptr<TBroadcastCore> MakeHeadlessCore(const QString& programDir, ScriptedDialogs** dialogs) {
  auto scripted = std::make_unique<ScriptedDialogs>();
  *dialogs = scripted.get();
  auto core = std::make_unique<TBroadcastCore>(programDir, std::move(scripted));
  core->LoadSettings();
  return core;
}

using TSettingList = std::initializer_list<std::pair<const char*, QVariant>>;

inline void ApplySettings(TBroadcastCore& core, TSettingList settings) {
  for (const auto& [id, value] : settings) core.SetSetting(QString::fromLatin1(id), value);
}

// True once the recording device delivers what the sound server records
// (before that it makes silence of its own).
inline bool WaitUntilCapturing(TBroadcastCore& core, int timeoutMs = 5000) {
  return testenv::PumpUntil(
      [&] {
        return core.Audio->Recording() && core.Audio->Recording()->CurrentState() == TRecordDevice::State::Capturing;
      },
      timeoutMs);
}

// Ends a broadcast and any reconnect countdown, shuts the core down as
// closing the program does, and frees it.
inline void ShutDown(std::unique_ptr<TBroadcastCore>& core) {
  if (!core) return;
  core->StatusTimers->CancelReconnect();
  core->Stop();
  core->Shutdown();
  core.reset();
}

}  // namespace e2e
