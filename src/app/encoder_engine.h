#pragma once
// The encoding engine of a broadcast: the settings objects, the encoder
// detection, the command-line encoder pipe, the save files and the master
// signal's way into them. It is the main window's encoder seam.
//
// Main thread, except where a member says otherwise.

#include <QFile>
#include <QString>
#include <atomic>
#include <functional>
#include <thread>
#include <memory>

#include "app/encoder_seam.h"
#include "audio/engine/encoder_pipe.h"
#include "encode/current_mode.h"
#include "encode/encoded_data_relay.h"
#include "encode/encoder_settings.h"
#include "encode/master_signal_router.h"
#include "encode/stream_choices.h"
#include "encode/wave_log.h"

class TEncodedParts;

class TDialogService;
class TMessageTable;
class TSinkPort;

// The in-process encoder plugs in here (it has no program to start).
struct TInProcessEncoderHooks {
  // Setup of its profile: the stream format and destination rate, or false
  // with the message key that refuses the start.
  std::function<bool(TStreamFormat* format, int* destSamplingRate, QString* messageKey)> Setup;
  // Query and execute; false after it has shown why it refused.
  std::function<bool()> Start;
  // Abort (flush) when encoding.
  std::function<void()> Stop;
  TPcmSink* Input = nullptr;
};

class TEncoderEngine : public TEncoderSeam {
 public:
  // `port`, `dialogs` and `messages` must outlive the engine. `choices` reads
  // the Stream page when a broadcast starts.
  TEncoderEngine(QString programDir, TSinkPort* port, TDialogService* dialogs, const TMessageTable* messages,
                 std::function<TStreamChoices()> choices);
  ~TEncoderEngine() override;

  // Start-up: the command-line engines whose program is present. The
  // in-process engine is added by whoever loads it.
  TCurrentModes Detect();

  // The capture chain writes the on-air master signal here. Shared, so that a
  // chain that outlives the engine writes into a detached router, not freed memory.
  std::shared_ptr<TPcmSink> MasterSink() { return FRouter; }

  // The low-pass prefilter of the master signal: cutoff as a fraction of
  // 44100 Hz, 0 switches it off.
  void SetPrefilter(std::function<void(double cutoff)> prefilter) { FPrefilter = std::move(prefilter); }
  // Called on the encoder's reader thread when the encoder program ends
  // without being asked to, with a text for the user.
  void SetEncoderEndedHandler(std::function<void(const QString& text)> handler) { FOnEnded = std::move(handler); }
  // Called once per save file whose saving stopped on a failed write, with
  // the file's path and the reason in the user's words; on the thread that
  // wrote (capture, encoder or stopping thread). The broadcast goes on.
  void SetSaveErrorHandler(std::function<void(const QString& path, const QString& reason)> handler) {
    FOnSaveError = std::move(handler);
  }
  void SetInProcessEncoder(TInProcessEncoderHooks hooks) { FInProcess = std::move(hooks); }
  // Where its messages go from now on; must outlive the engine.
  void SetDialogs(TDialogService* dialogs) { FDialogs = dialogs; }

  // TEncoderSeam
  bool Setup(const TBroadcastTarget& target, TStreamFormat* out, QString* mount) override;
  bool Start() override;
  void Stop() override;
  void CloseSaveFiles() override;
  // An encoder of an ended broadcast is still being stopped in the background.
  bool Stopping() const override { return FStopping.load(); }

  TEncoderSettings Settings;
  TCurrentModes EnableEncode;
  TCurrentMode CurrentEncode = TCurrentMode::cmLame;

  // For tests and the status display.
  const TEncoderPipe& Pipe() const { return *FPipe; }
  // What the encoder of the last stopped broadcast wrote in all (known once
  // Stopping() is false).
  uint64_t LastOutputBytes() const { return FLastOutputBytes.load(); }
  TEncodedDataRelay& Relay() { return FRelay; }

 private:
  class SetupHost;
  QString Message(const QString& key) const;
  void SwitchPrefilter(double cutoff);
  void StopInBackground();
  void JoinStopper();
  // Main thread: routes the new save files' write errors to the handler.
  void WatchSaveErrors();
  void ReportSaveError(const QString& path, const QString& reason) const;
  // Any thread: finishes and closes the save files of one broadcast; a file
  // that got no sound at all (a start that never went on air) is removed.
  // fed: the encoder was given sound (false: its file holds none).
  // `parts`: the encoded file when it is split (then `mp3` is null).
  void FinishSaveFiles(std::unique_ptr<QFile> mp3, std::unique_ptr<TWaveLog> wave, bool fed = true,
                       std::unique_ptr<TEncodedParts> parts = nullptr);

  QString FProgramDir;
  TDialogService* FDialogs;
  const TMessageTable* FMessages;
  std::function<TStreamChoices()> FChoices;
  std::function<void(double)> FPrefilter;
  std::function<void(const QString&)> FOnEnded;
  std::function<void(const QString&, const QString&)> FOnSaveError;
  TInProcessEncoderHooks FInProcess;
  TSinkPort* FPort;

  TEncodedDataRelay FRelay;
  std::shared_ptr<TMasterSignalRouter> FRouter = std::make_shared<TMasterSignalRouter>();
  std::unique_ptr<TEncoderPipe> FPipe = std::make_unique<TEncoderPipe>();
  std::thread FStopper;  // ends the last broadcast's encoder
  std::atomic<bool> FStopping{false};
  std::atomic<uint64_t> FLastOutputBytes{0};
  std::unique_ptr<QFile> FMp3Log;
  std::unique_ptr<TEncodedParts> FMp3Parts;  // the encoded file in parts, when the recording is split
  std::unique_ptr<TWaveLog> FWaveLog;
};
