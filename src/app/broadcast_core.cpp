#include "app/broadcast_core.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <cstdio>

#include "app/app_error.h"
#include "app/console_dialog_service.h"
#include "app/encoder_engine.h"
#include "app/on_air_control.h"
#include "app/station_server.h"
#include "app/server_set.h"
#include "app/source_target.h"
#include "app/settings_store.h"
#include "app/startup_listener.h"
#include "app/station_bus.h"
#include "app/station_links.h"
#include "app/station_model.h"
#include "app/station_state.h"
#include "app/stored_settings.h"
#include "app/thread_syncs.h"
#include "app/silence_guard.h"
#include "app/update_check.h"
#include "audio/audio_system.h"
#include "audio/internal_player.h"
#include "audio/live_mute_mirror.h"
#include "audio/mpris_service.h"
#include "audio/remote_commands.h"
#include "audio/remote_control_service.h"
#include "encode/acm_broadcast.h"
#include "encode/acm_enc.h"
#include "community/listener_monitor.h"
#include "community/listener_poll.h"
#include "community/monitor_broadcast.h"
#include "net/offline_relay.h"
#include "net/one_line_title.h"
#include "net/title_service.h"
#include "platform/service_hosts.h"

TBroadcastCore::TBroadcastCore(const QString& programDir, std::unique_ptr<TDialogService> dialogs, QObject* parent)
    : TBroadcastCore(TProgramPaths::ProgramDirectory(programDir), std::move(dialogs), parent) {}

TBroadcastCore::TBroadcastCore(const TProgramPaths& paths, std::unique_ptr<TDialogService> dialogs, QObject* parent)
    : QObject(parent), Paths(paths), ProgramDir(paths.WriteDir),
      FDialogs(dialogs ? std::move(dialogs) : std::make_unique<TConsoleDialogService>()) {
  Messages.LoadFromFile(QDir(Paths.DataDir).filePath(QStringLiteral("Messages.ini")));
  CreateAudio();
  OnAir = new TOnAirControl(this, FDialogs.get(), &Messages, this);
  OnAir->LoadMountDictionary(QDir(Paths.DataDir).filePath(QStringLiteral("MountDictionary.ini")));
  ThreadSyncs = new TThreadSyncs(&SinkState, OnAir, this);
  // Offline mode rehearses against the local relay: nothing reaches the configured server.
  OnAir->OpenOfflineRelay = [this]() -> quint16 {
    FOfflineRelay = std::make_unique<TOfflineRelay>(OfflineSourcePort, OfflinePlayPort);
    const quint16 port = FOfflineRelay->Open();
    if (!port) {
      const QString why = FOfflineRelay->Error();
      FOfflineRelay.reset();
      throw EAppError(QStringLiteral("オフラインモードの中継サーバーを開けません: %1").arg(why));
    }
    emit OfflineRelayOpened(FOfflineRelay.get());
    return port;
  };
  OnAir->CloseOfflineRelay = [this] {
    emit OfflineRelayClosing();
    FOfflineRelay.reset();
  };
  // Encoded blocks go from the encoder's threads straight to the connection.
  ThreadSyncs->SetEncodedDataRoute([onAir = OnAir](const QByteArray& block) { onAir->DeliverEncoded(block); });
  CreateEncoder();

  Titles = new TTitleService(this);
  CreatePlayer();
  CreateMonitor();
  StatusTimers = new TStatusTimers(OnAir, Titles, nullptr, this);
  Model = new TStationModel(this);
  Links = new TStationLinks(*Model, {Audio, LiveMute, Player, Titles, &SinkState}, this);
  Links->ApplyAll();
  State = new TStationState(OnAir, StatusTimers, this);
  // Offline, the relay plays the stream back on its own port (the one it got
  // while it runs, the configured one before).
  StatusTimers->OfflineListenAddress = [this] {
    return FOfflineRelay ? FOfflineRelay->PlayUrl()
                         : QStringLiteral("http://127.0.0.1:%1/").arg(OfflinePlayPort);
  };
  CreateSilenceGuard();
  // A refused title source or title update is told in the status line (and
  // on stderr for a run without a window); the broadcast goes on.
  connect(Titles, &TTitleService::Problem, this, [this](const QString& message) {
    StatusTimers->StatusNote = message;
    std::fprintf(stderr, "tavirel: %s\n", qPrintable(message));
  });
  Servers = new TServerSet(OnAir, this);
  Servers->FurtherSource = [this] { return TStationServer::FurtherInUse(Model->Values()); };
  Servers->ReconnectSecondsSource = [this] { return stored_settings::Reconnect(Model->Values()).seconds; };
  Servers->CurrentTitle = [this] { return OneLineTitle(Titles->Title()); };
  // TLS, the pinned certificate and the source method of each server.
  OnAir->PrimaryReach = [this] { return TStationServer::Read(Model->Values(), 1); };
  OnAir->PinCertificate = [this](const QString& fp) { Model->SetValue(QStringLiteral("Server/Pin"), fp); };
  Servers->TrustCertificate = [this](const TStationServer& server, const QString& fp) {
    if (!FDialogs->Interactive()) return false;
    if (!FDialogs->AskYesNo(source_target::PinQuestion(server.Label(), fp), Msg("MSG_NOTIFY"),
                            TDialogService::TIcon::Warning))
      return false;
    Model->SetValue(TStationServer::Section(server.Slot) + QStringLiteral("/Pin"), fp);
    return true;
  };
  connect(Titles, &TTitleService::TitleSent, Servers, &TServerSet::SendTitle);
  // The General page's server away while others carry the broadcast: the
  // status line says why until it is back, and then it gets the title again.
  connect(OnAir, &TOnAirControl::PrimaryLost, this, [this](const QString& why) {
    StatusTimers->StatusNote = QStringLiteral("%1: %2").arg(Servers->Statuses().value(0).label, why);
  });
  connect(OnAir, &TOnAirControl::PrimaryReopened, Titles, [this] {
    StatusTimers->StatusNote.clear();
    if (Titles->AutoSend()) Titles->SendMeta();
  });
  RestoreStoredSources();
  // The station on the session bus: scripts drive the same model as the window.
  QDBusConnection bus = QDBusConnection::sessionBus();
  FStationBus = new TStationBus(*this, *State, bus, this);
  if (bus.isConnected() && !FStationBus->Register())
    std::fprintf(stderr, "tavirel: station interface: %s\n", qPrintable(FStationBus->Error()));
  Titles->ReadConnection = [this] {
    const TProgramInfo p = ProgramSource();
    TMetaUpdateSnapshot s;
    s.connected = OnAir->Connected();
    s.offline = p.OfflineMode;
    s.server = p.Server;
    s.port = p.Port;
    s.password = p.Password;
    s.serverType = p.Type;
    s.mount = p.Mount;
    s.utf8 = p.Utf8();
    s.oggStream = p.Mount.endsWith(QLatin1String(".ogg"), Qt::CaseInsensitive);
    const TStationServer reach = TStationServer::Read(Model->Values(), 1);
    s.tls = reach.Tls && !p.OfflineMode;
    s.pinnedSha256 = reach.Pin.toLatin1();
    return s;
  };
  StatusTimers->ProgramSource = [this] { return ProgramSource(); };
  // A stuck encoder ends in the background; the status line says so meanwhile.
  // A healthy encoder ends within moments; one that takes longer is named.
  connect(OnAir, &TOnAirControl::BroadcastStopped, this, [this] {
    if (!Encoder->Stopping()) return;
    auto* poll = new QTimer(this);
    poll->setInterval(300);
    connect(poll, &QTimer::timeout, this, [this, poll] {
      const QString stopping = QStringLiteral("エンコーダを停止しています...");
      if (Encoder->Stopping()) {
        // Only over the idle text: why a broadcast ended matters more.
        if (StatusTimers->StatusText() == QLatin1String("Status")) StatusTimers->SetStatusText(stopping);
        return;
      }
      poll->deleteLater();
      if (StatusTimers->StatusText() == stopping) StatusTimers->SetStatusText(QStringLiteral("Status"));
    });
    poll->start();
  });
  StatusTimers->MeterQueueLength = [this] { return static_cast<int>(SinkState.MeterQueue.size()); };

  SettingsWritable = TSettingsStore::ProbeWritable(Paths.SettingsDir);
  StartupListener = new TStartupListener(TStartupListener::kPort, this);
  UpdateChecker = new TUpdateChecker(this);
  connect(UpdateChecker, &TUpdateChecker::Found, this, &TBroadcastCore::UpdateCheckFound);
  connect(UpdateChecker, &TUpdateChecker::Failed, this, [this] { VerSameShow = false; });
  if (IsBetaVersion(QString::fromLatin1(kProgramVersionText))) NotVerCheck = true;
}

TBroadcastCore::~TBroadcastCore() {
  if (OnAir->Active()) {
    OnAir->ManualDisconnect = true;
    OnAir->FinalBroadcast();
  }
  Shutdown();
  delete FStationBus;  // nothing may reach the bus while the rest goes
  FStationBus = nullptr;
  // The on-air control goes first: its stop still reaches the encoder and this view.
  delete OnAir;
  OnAir = nullptr;
  // The player takes its file out of the audio system's mixer: it goes before that.
  delete FMpris;
  delete FRemoteControl;
  FRemoteCommands.reset();
  delete Player;
  Player = nullptr;
}

void TBroadcastCore::RestoreStoredSources() {
  ProgramSource = [this] {
    TProgramInfo p = stored_settings::Program(Model->Values());
    p.OfflineMode = FOfflineMode;
    return p;
  };
  StreamChoicesSource = [this] { return stored_settings::StreamChoices(Model->Values(), EncoderModes); };
  ACMRowSource = [this] { return Setting(QStringLiteral("Stream/ACMIndex")).toInt(); };
  StatusTimers->ScheduleSource = nullptr;  // the schedule lives only in the window
  StatusTimers->ReconnectSource = [this] { return stored_settings::Reconnect(Model->Values()); };
}

void TBroadcastCore::SetOfflineMode(bool on) {
  if (on == FOfflineMode) return;
  FOfflineMode = on;
  emit OfflineModeChanged(on);
}

const TSettingsValues& TBroadcastCore::Settings() const { return Model->Values(); }

void TBroadcastCore::SetDialogs(std::unique_ptr<TDialogService> dialogs) {
  FDialogs = dialogs ? std::move(dialogs) : std::make_unique<TConsoleDialogService>();
  OnAir->SetDialogs(FDialogs.get());
  Encoder->SetDialogs(FDialogs.get());
}

void TBroadcastCore::CreateAudio() {
  Audio = new TAudioSystem(this);
  LiveMute = new TLiveMuteMirror(Audio->Controls(), this);
  connect(Audio, &TAudioSystem::RecordStatusChanged, this, &TBroadcastCore::RecordStatusChanged,
          Qt::QueuedConnection);
}

void TBroadcastCore::CreateMonitor() {
  auto* poll = new TListenerPoll(this);
  // A reply refused by its cap: said in the status line, the next poll tries again.
  connect(poll, &TListenerPoll::Failed, this, [this](const QString& message) {
    if (StatusTimers) StatusTimers->StatusNote = message;
    std::fprintf(stderr, "tavirel: %s\n", qPrintable(message));
  });
  Monitor = new TListenerMonitor(poll, this);
  Monitor->TimeFormat = Msg("MSG_TIME_FORMAT").isEmpty() ? Monitor->TimeFormat : Msg("MSG_TIME_FORMAT");
  connect(OnAir, &TOnAirControl::BroadcastStarted, this, [this] {
    const TProgramInfo& p = OnAir->Program;
    Monitor->DirectoryHost = DirectoryHost();
    const TStationServer reach = TStationServer::Read(Model->Values(), 1);
    Monitor->BroadcastStarted(TMonitorBroadcast{p.Server, p.Port, p.Mount, p.Password, p.Type, p.Title, p.OfflineMode,
                                                reach.Tls && !p.OfflineMode, reach.Pin.toLatin1()});
  });
  connect(OnAir, &TOnAirControl::BroadcastStopped, Monitor, &TListenerMonitor::BroadcastStopped);
}

QString TBroadcastCore::DirectoryHost() const {
  const QString host = Model->Text(QStringLiteral("ETC/DirectoryHost"));
  return host.isEmpty() ? QString::fromLatin1(hosts::kLadioDirectoryHost) : host;
}

void TBroadcastCore::CreatePlayer() {
  Player = new TInternalPlayer(Audio->MixerOfInternal(), Audio->Controls(), this);
  // The end of a file is seen by the player's tick; the core ticks it too,
  // so a run without the player's page moves on and ends lists as well.
  FPlayerTick = new QTimer(this);
  FPlayerTick->setInterval(1000);
  connect(FPlayerTick, &QTimer::timeout, Player, [this] {
    if (Player->HasStream()) Player->Tick();
  });
  connect(Player, &TInternalPlayer::ListEnded, this, [this] {
    if (!Setting(QStringLiteral("InternalSettings/StopAtListEnd")).toBool()) return;
    if (!OnAir->Active() && !OnAir->Starting()) return;
    Stop();
    StatusTimers->SetStatusText(QStringLiteral("プレイリストの最後まで再生したため放送を終了しました"));
  });
  // The default song-title source.
  Titles->InternalPlayerTags = [this]() -> std::optional<TArtistTitle> {
    const auto tags = Player->ArtistTitle();
    if (!tags) return std::nullopt;
    return TArtistTitle{tags->first, tags->second};
  };
  // Other programs drive the player over the session bus; without a bus the
  // player simply has no remote control.
  FRemoteCommands = std::make_unique<TRemoteCommands>(*Player);
  QDBusConnection bus = QDBusConnection::sessionBus();
  FRemoteControl = new TRemoteControlService(*FRemoteCommands, bus, this);
  FMpris = new TMprisService(*Player, bus, this);
  if (!bus.isConnected()) return;
  if (!FRemoteControl->Register())
    std::fprintf(stderr, "tavirel: remote control: %s\n", qPrintable(FRemoteControl->Error()));
  if (!FMpris->Register()) std::fprintf(stderr, "tavirel: the MPRIS player could not be published\n");
}

void TBroadcastCore::CreateEncoder() {
  auto engine = std::make_unique<TEncoderEngine>(Paths.ModuleDir, ThreadSyncs, FDialogs.get(), &Messages,
                                                 [this] { return StreamChoicesSource(); });
  Encoder = engine.get();
  EncoderModes = Encoder->Detect();
  CreateACM();
  Encoder->EnableEncode = EncoderModes;
  // An encoder that ends on air is an error of the broadcast, handled on the
  // main thread like any other (the broadcast ends, a reconnect may follow).
  Encoder->SetEncoderEndedHandler([this](const QString& text) {
    QMetaObject::invokeMethod(
        this, [this, text] { HandleError(std::make_exception_ptr(EAppError(text))); }, Qt::QueuedConnection);
  });
  // A save file that can no longer be written: the user hears of it at once,
  // through the error path, and the broadcast goes on without that file.
  Encoder->SetSaveErrorHandler([this](const QString& path, const QString& reason) {
    QMetaObject::invokeMethod(
        this,
        [this, path, reason] {
          const QString status = QStringLiteral("保存停止: %1").arg(reason);
          StatusTimers->StatusNote = status;
          HandleError(std::make_exception_ptr(ESaveError(
              QStringLiteral("放送の保存を停止しました: %1\n%2\nそれまでの分はファイルに残っています。放送は続いています。")
                  .arg(reason, QDir::toNativeSeparators(path)),
              status)));
        },
        Qt::QueuedConnection);
  });
  connect(OnAir, &TOnAirControl::BroadcastStarted, this, [this] { StatusTimers->StatusNote.clear(); });
  // The prefilter for rates below 44.1 kHz: the recording thread applies it
  // as soon as its tag is set, so the coefficients come first.
  Encoder->SetPrefilter([this](double cutoff) {
    TIIRCascader& filter = Audio->SoundFilterIIR();
    filter.SetTag(0);
    if (cutoff <= 0) return;
    filter.SetFilterType(TIIRFilterType::iftLPF);
    filter.SetFc1(cutoff);
    filter.Ready();
    filter.SetTag(1);
  });
  SetMasterSignalSink(Encoder->MasterSink());
  OnAir->SetEncoderSeam(std::move(engine));

  TRecordChain& chain = Audio->Chain();
  chain.UseSyncCounter(SinkState.SyncCounter);
  chain.UseInternalShowing(SinkState.InternalShowing);
  chain.SetSink(ThreadSyncs);
  // The master signal reaches the encoder only while connected.
  connect(OnAir, &TOnAirControl::BroadcastStarted, this,
          [this] { Audio->Chain().SetOnAirSinks(FMasterSignalSink, nullptr); });
  connect(OnAir, &TOnAirControl::BroadcastStopping, this, [this] { Audio->Chain().ClearOnAirSinks(); });
}

void TBroadcastCore::CreateACM() {
  try {
    ACM = std::make_unique<TACMEnc>(Paths.ModuleDir);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tavirel: ACM encoder: %s\n", e.what());
    ACM.reset();
  }
  if (ACM && !ACM->Loaded()) std::fprintf(stderr, "tavirel: ACM encoder: %s\n", qPrintable(ACM->LoadError()));
  if (!ACM || !ACM->Loaded()) {
    EncoderModes.Exclude(TCurrentMode::cmACM);
    return;
  }
  TEncodedDataRelay* relay = &Encoder->Relay();
  ACM->OnEncoding = [relay](void* sender, const void* buffer, int32_t bytes) {
    relay->ACMEncoding(sender, buffer, bytes);
  };
  EncoderModes.Include(TCurrentMode::cmACM);

  TInProcessEncoderHooks hooks;
  hooks.Setup = [this](TStreamFormat* format, int* rate, QString* key) {
    return TACMBroadcast::Setup(ACM.get(), ACMRowSource(), format, rate, key);
  };
  hooks.Start = [this] {
    if (TACMBroadcast::Start(ACM.get(), nullptr)) return true;
    FDialogs->ShowBox(Msg("MSG_INVALID_QUERY"), Msg("MSG_ERROR"), TDialogService::TIcon::Error);
    return false;
  };
  // The engine has already taken the master signal away from the encoder.
  hooks.Stop = [this] { TACMBroadcast::Stop(ACM.get(), nullptr); };
  hooks.Input = ACM.get();
  Encoder->SetInProcessEncoder(std::move(hooks));
}

void TBroadcastCore::SetMasterSignalSink(std::shared_ptr<TPcmSink> sink) {
  FMasterSignalSink = std::move(sink);
  if (OnAir && OnAir->Connected()) Audio->Chain().SetOnAirSinks(FMasterSignalSink, nullptr);
}

// ---- Settings -----------------------------------------------------------

void TBroadcastCore::LoadSettings() {
  // The defaults that are current states: which engines exist here, the
  // default recording device, the tweet template of this language.
  TSettingsValues runtime = {
      {QStringLiteral("Stream/MP3UseACM"), EncoderModes.Contains(TCurrentMode::cmACM)},
      {QStringLiteral("Stream/MP3UseLame"), EncoderModes.Contains(TCurrentMode::cmLame)},
      {QStringLiteral("Stream/MP3UseGogo"), EncoderModes.Contains(TCurrentMode::cmMP3)},
      {QStringLiteral("ETC/Device"), TAudioSystem::DefaultDeviceName()},
      {QStringLiteral("Twitter/Opt.Tweet_Template"), Msg("MSG_TWEETTEMPLATE")},
  };
  // Installed, recordings go to the user's own folder unless another is chosen.
  if (!Paths.RecordingDir.isEmpty()) runtime.insert(QStringLiteral("Stream/WriteFolder"), Paths.RecordingDir);
  QString notice;
  Model->Assign(TSettingsStore(Paths.SettingsDir, SettingsWritable).Load(runtime, &notice));
  if (!notice.isEmpty()) FDialogs->ShowBox(notice, Msg("MSG_NOTIFY"), TDialogService::TIcon::Warning);
  NotVerCheck = NotVerCheck || Model->Bool(QStringLiteral("ETC/NotVerCheck"));
  // The chain, the player and the title service follow the loaded values at
  // once, window or not.
  Links->ApplyAll();
}

QVariant TBroadcastCore::Setting(const QString& id) const { return Model->Value(id); }

bool TBroadcastCore::SetSetting(const QString& id, const QVariant& value) {
  if (!IsSettingId(id)) qFatal("tavirel: unknown settings id %s", qPrintable(id));
  return Model->SetValue(id, value);
}

bool TBroadcastCore::SaveSettings(const TSettingsValues* values, const TFormPlacement* placement) {
  const TSettingsStore store(Paths.SettingsDir, SettingsWritable);
  QString error;
  if (!SettingsWritable) {
    // Without the probe file this copy keeps no settings, as its owner chose;
    // with it, the folder refused the probe's copy: that the user must know.
    if (!QFile::exists(QDir(Paths.SettingsDir).filePath(QStringLiteral("Empty.ini")))) return false;
    error = QStringLiteral("フォルダ %1 に書き込めません").arg(QDir::toNativeSeparators(Paths.SettingsDir));
  } else if (store.Save(values ? *values : Model->Values(), placement ? std::optional(*placement) : std::nullopt,
                        &error)) {
    return true;
  }
  FDialogs->ShowBox(QStringLiteral("設定を保存できませんでした: %1\n%2\nこの回に変えた設定は失われます。")
                        .arg(QDir::toNativeSeparators(store.FileName()), error),
                    Msg("MSG_ERROR"), TDialogService::TIcon::Error);
  return false;
}

// ---- Operations ----------------------------------------------------------

void TBroadcastCore::Start() {
  try {
    OnAir->StartBroadcast();
  } catch (...) {
    HandleError(std::current_exception());
  }
}

void TBroadcastCore::Stop() {
  try {
    OnAir->BitFinalClick();
  } catch (...) {
    HandleError(std::current_exception());
  }
}

void TBroadcastCore::HandleError(std::exception_ptr error) { OnAir->HandleError(error); }

void TBroadcastCore::OpenDevice(int index) { Audio->OpenDevice(std::max(0, index)); }

void TBroadcastCore::StartDelayedWork(int deviceIndex) {
  if (FShutdownDone) return;
  StartupListener->Deactivate();
  try {
    OpenDevice(deviceIndex);
  } catch (...) {
    HandleError(std::current_exception());
  }
  StartDelayedTimers();
}

void TBroadcastCore::CreateSilenceGuard() {
  TSilenceGuard::THooks h;
  h.Settings = [this] {
    TSilenceSettings s;
    s.ThresholdDb = Setting(QStringLiteral("Silence/Threshold")).toInt();
    s.Seconds = Setting(QStringLiteral("Silence/Seconds")).toInt();
    s.Warn = Setting(QStringLiteral("Silence/Warn")).toBool();
    s.StopBroadcast = Setting(QStringLiteral("Silence/StopBroadcast")).toBool();
    s.StopRecording = Setting(QStringLiteral("Silence/StopRecording")).toBool();
    s.StartOnSound = Setting(QStringLiteral("Silence/StartOnSound")).toBool();
    return s;
  };
  h.TakePeak = [this] { return Audio->Chain().TakeMasterPeak(); };
  h.OnAir = [this] { return OnAir->Connected(); };
  h.Idle = [this] { return !OnAir->Active() && !OnAir->Starting() && !StatusTimers->ReconnectCounting(); };
  h.StartBroadcast = [this] { Start(); };
  h.StopBroadcast = [this] {
    Stop();
    StatusTimers->SetStatusText(QStringLiteral("無音が続いたため放送を終了しました"));
  };
  // The save files end; what they hold stays, the broadcast goes on.
  h.StopRecording = [this] { Encoder->CloseSaveFiles(); };
  h.ShowWarning = [this](const QString& text) {
    if (text.isEmpty()) {
      if (StatusTimers->StatusNote.startsWith(QStringLiteral("無音"))) StatusTimers->StatusNote.clear();
    } else {
      StatusTimers->StatusNote = text;
      StatusTimers->SetStatusText(text);
      std::fprintf(stderr, "tavirel: %s\n", text.toLocal8Bit().constData());  // a run without a window
    }
  };
  Silence = new TSilenceGuard(std::move(h), nullptr, this);
  connect(OnAir, &TOnAirControl::BroadcastStarted, Silence, &TSilenceGuard::BroadcastStarted);
}

void TBroadcastCore::StartDelayedTimers() {
  StatusTimers->StartDelayedTimers();
  Silence->Start();
  FPlayerTick->start();
  Monitor->StartTimers();
}

void TBroadcastCore::Shutdown() {
  if (FShutdownDone) return;
  StatusTimers->StopAll();
  Monitor->StopTimers();
  Titles->TerminateUpdate();
  Audio->Chain().SetStreamEndSign();
  Audio->CloseDevice();
  // Wait for the capture buffers the sink has not handled yet, without
  // waiting forever on a stalled producer.
  const QDeadlineTimer deadline(2500);
  while (SinkState.SyncCounter.load() > 0 && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(5);
  }
  ThreadSyncs->Close();
  FShutdownDone = true;
}

void TBroadcastCore::StartUpdateCheck(bool requestedByUser) {
  if (requestedByUser) VerSameShow = true;
  const QUrl url(TUpdateChecker::VersionUrl());
  if (url.isValid()) UpdateChecker->Start(url);
}

void TBroadcastCore::UpdateCheckFound(const TVersionFile& file) {
  if (CompareVersions(file.version, QString::fromLatin1(kProgramVersionText)) == TUpdateVerdict::NotNewer) {
    if (VerSameShow) FDialogs->ShowBox(Msg("MSG_NOTNEW"), Msg("MSG_NOTIFY"), TDialogService::TIcon::Information);
    VerSameShow = false;
    return;
  }
  VerSameShow = false;
  emit NewVersionFound(file);
}

// ---- TOnAirView ----------------------------------------------------------

TProgramInfo TBroadcastCore::ReadProgram() { return ProgramSource(); }

void TBroadcastCore::WriteMount(const QString& mount) {
  Model->SetValue(QStringLiteral("Program/Mount"), mount);
  emit MountWritten(mount);
}

void TBroadcastCore::ShowOnAir() { emit OnAirShown(); }

void TBroadcastCore::ShowIdle() {
  StatusTimers->SetStatusText(QStringLiteral("Status"));
  emit IdleShown();
}

void TBroadcastCore::EnableControls(bool enable) { emit ControlsEnabled(enable); }

void TBroadcastCore::SetStatusText(const QString& text) { StatusTimers->SetStatusText(text); }
