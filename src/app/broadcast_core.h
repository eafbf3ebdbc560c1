#pragma once
// The program without its windows: builds and owns the audio system, the
// encoding engine, the on-air control, the message sink, the status timers,
// the song-title service and the settings. main.cpp, the main window and the
// tests drive it; a run without a display creates no widget at all.
//
// The values a broadcast reads (programme, Stream page choices, schedule,
// reconnect) come from the stored settings until a window installs sources
// that read its pages. What the views show arrives through the signals.
//
// Main thread.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "app/dialog_service.h"
#include "app/message_table.h"
#include "app/on_air_view.h"
#include "app/settings_keys.h"
#include "app/sink_state.h"
#include "app/status_timers.h"
#include "encode/current_mode.h"
#include "encode/stream_choices.h"
#include "platform/program_paths.h"

class QTimer;
class TACMEnc;
class TInternalPlayer;
class TListenerMonitor;
class TListenerPoll;
class TMprisService;
class TOfflineRelay;
class TRemoteCommands;
class TRemoteControlService;
class TAudioSystem;
class TEncoderEngine;
class TLiveMuteMirror;
class TOnAirControl;
class TPcmSink;
class TServerSet;
class TSilenceGuard;
class TStartupListener;
class TStationBus;
class TStationLinks;
class TStationState;
class TStationModel;
class TThreadSyncs;
class TTitleService;
class TUpdateChecker;
struct TFormPlacement;
struct TVersionFile;

class TBroadcastCore : public QObject, private TOnAirView {
  Q_OBJECT
 public:
  // programDir: where the data files and settings live (no trailing
  // separator). dialogs: how messages reach the user; null: standard error.
  explicit TBroadcastCore(const QString& programDir, std::unique_ptr<TDialogService> dialogs = nullptr,
                          QObject* parent = nullptr);
  // The same with the folders apart: data and modules read from one place,
  // what the program writes kept in another (the installed layout).
  explicit TBroadcastCore(const TProgramPaths& paths, std::unique_ptr<TDialogService> dialogs = nullptr,
                          QObject* parent = nullptr);
  ~TBroadcastCore() override;

  const TProgramPaths Paths;
  // The folder the program writes its files in (Paths.WriteDir).
  const QString ProgramDir;
  TMessageTable Messages;
  TSinkState SinkState;
  TDialogService& Dialogs() const { return *FDialogs; }
  void SetDialogs(std::unique_ptr<TDialogService> dialogs);

  TAudioSystem* Audio = nullptr;
  TLiveMuteMirror* LiveMute = nullptr;
  // The internal music player, its remote control on the session bus and its MPRIS face.
  TInternalPlayer* Player = nullptr;
  TOnAirControl* OnAir = nullptr;
  // The further servers of a broadcast, and the fan-out to all of them.
  TServerSet* Servers = nullptr;
  TThreadSyncs* ThreadSyncs = nullptr;
  TStatusTimers* StatusTimers = nullptr;
  TSilenceGuard* Silence = nullptr;  // dead air on the master signal
  TTitleService* Titles = nullptr;
  // Listener counts of the running broadcast, polled once a minute.
  TListenerMonitor* Monitor = nullptr;
  // The Ladio directory ("host" or "host:port"), from the settings.
  QString DirectoryHost() const;
  // The encoding engine, owned by OnAir as its encoder seam.
  TEncoderEngine* Encoder = nullptr;
  // The in-process MP3 encoder; null when it could not be created.
  std::unique_ptr<TACMEnc> ACM;
  // The engines found at start-up (command-line programs and the ACM library).
  TCurrentModes EncoderModes;
  TStartupListener* StartupListener = nullptr;
  // The local relay of offline mode while a rehearsal runs, else null.
  TOfflineRelay* OfflineRelay() const { return FOfflineRelay.get(); }
  // Its ports (the program's fixed ones; tests pick free ones, 0 any).
  quint16 OfflineSourcePort = 28996, OfflinePlayPort = 28998;
  TUpdateChecker* UpdateChecker = nullptr;

  // ---- The station model and "settings.ini" ----
  // Every setting the program runs with, window or not. Pages and the D-Bus
  // station interface show it and change it; TStationLinks turns it into
  // behaviour.
  TStationModel* Model = nullptr;
  TStationLinks* Links = nullptr;
  // Where the broadcast stands, for front ends other than the window.
  TStationState* State = nullptr;
  bool SettingsWritable = false;
  // Reads the file into the model; `runtime` defaults are current states
  // (engines found, the default device, the tweet template).
  void LoadSettings();
  const TSettingsValues& Settings() const;
  // One value by id; an id the table does not know stops the program (a
  // misspelled id must never pass silently).
  QVariant Setting(const QString& id) const;
  // False when the value is not of the key's type (the model keeps its own).
  bool SetSetting(const QString& id, const QVariant& value);
  // Writes `values` (default: the model's) and the window's placement when
  // given. A save that fails, or a folder that refused the start-up probe
  // while "Empty.ini" is there, is shown to the user with the file's name;
  // without "Empty.ini" nothing is saved, silently.
  bool SaveSettings(const TSettingsValues* values = nullptr, const TFormPlacement* placement = nullptr);

  // Offline mode: rehearse against the local relay. Never stored.
  bool OfflineMode() const { return FOfflineMode; }
  void SetOfflineMode(bool on);

  // ---- Where a broadcast reads its values: the model ----
  std::function<TProgramInfo()> ProgramSource;
  std::function<TStreamChoices()> StreamChoicesSource;
  std::function<int()> ACMRowSource;
  // Back to the model (a test that installed its own sources is done).
  void RestoreStoredSources();

  // ---- Operations ----
  // The start button: begins a start, errors go to the error handler.
  void Start();
  // The stop button: a manual end, no reconnect.
  void Stop();
  // The application-level error handler. Never throws.
  void HandleError(std::exception_ptr error);
  // Opens recording device `index` of the device list (0: the default).
  void OpenDevice(int index);
  // The delayed part of start-up: capture on the chosen device, the timers.
  void StartDelayedWork(int deviceIndex);
  // The timers that start with it (status, titles, listener monitor); the
  // window runs them from its own delayed start-up.
  void StartDelayedTimers();
  // The master signal's way into the encoder while on air.
  void SetMasterSignalSink(std::shared_ptr<TPcmSink> sink);
  // Stops every source of work and waits (at most 2.5 s) for the sink's
  // backlog, then closes the sink. Runs once.
  void Shutdown();
  bool ShutdownDone() const { return FShutdownDone; }

  // Update check.
  void StartUpdateCheck(bool requestedByUser);
  bool NotVerCheck = false;
  bool VerSameShow = false;

 signals:
  // What the on-air control shows (see TOnAirView).
  void OnAirShown();
  void IdleShown();
  void ControlsEnabled(bool enable);
  void MountWritten(const QString& mount);
  // The sound server's state for the status line ("" while a device delivers).
  void RecordStatusChanged(const QString& text);
  // Offline mode: the local relay has opened (the window shows its dialog),
  // and is about to close (the dialog must go first).
  void OfflineRelayOpened(TOfflineRelay* relay);
  void OfflineRelayClosing();
  // A newer version than this one is offered (the window asks what to do).
  void NewVersionFound(const TVersionFile& file);
  void OfflineModeChanged(bool on);

 private:
  // TOnAirView
  TProgramInfo ReadProgram() override;
  void WriteMount(const QString& mount) override;
  void ShowOnAir() override;
  void ShowIdle() override;
  void EnableControls(bool enable) override;
  void SetStatusText(const QString& text) override;

  void CreateAudio();
  void CreatePlayer();
  void CreateMonitor();
  void CreateEncoder();
  void CreateSilenceGuard();
  QTimer* FPlayerTick = nullptr;  // the internal player's end detection
  void CreateACM();
  void UpdateCheckFound(const TVersionFile& file);
  QString Msg(const char* key) const { return Messages.Text(QLatin1String(key)); }

  std::unique_ptr<TDialogService> FDialogs;
  std::unique_ptr<TOfflineRelay> FOfflineRelay;
  std::unique_ptr<TRemoteCommands> FRemoteCommands;
  TRemoteControlService* FRemoteControl = nullptr;
  TMprisService* FMpris = nullptr;
  TStationBus* FStationBus = nullptr;
  bool FOfflineMode = false;
  std::shared_ptr<TPcmSink> FMasterSignalSink;
  bool FShutdownDone = false;
};
