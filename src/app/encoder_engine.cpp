#include "app/encoder_engine.h"

#include <QDateTime>
#include <cstdio>

#include "app/app_error.h"
#include "app/dialog_service.h"
#include "app/encoded_parts.h"
#include "app/message_table.h"
#include "encode/encoder_command.h"
#include "encode/encoder_detection.h"
#include "encode/encoder_setup.h"

class TEncoderEngine::SetupHost : public TEncoderSetupHost {
 public:
  explicit SetupHost(TEncoderEngine& engine) : FEngine(engine) {}
  bool ConfirmHighBitrate() override {
    return FEngine.FDialogs->AskYesNo(FEngine.Message("MSG_HIGH_BITRATE"), FEngine.Message("MSG_CONFIRM"),
                                      TDialogService::TIcon::Warning);
  }
  bool SetupACM(TStreamFormat* format, int* rate, QString* key) override {
    if (!FEngine.FInProcess.Setup) return TEncoderSetupHost::SetupACM(format, rate, key);
    return FEngine.FInProcess.Setup(format, rate, key);
  }

 private:
  TEncoderEngine& FEngine;
};

TEncoderEngine::TEncoderEngine(QString programDir, TSinkPort* port, TDialogService* dialogs,
                               const TMessageTable* messages, std::function<TStreamChoices()> choices)
    : FProgramDir(std::move(programDir)),
      FDialogs(dialogs),
      FMessages(messages),
      FChoices(std::move(choices)),
      FPort(port),
      FRelay(port) {}

TEncoderEngine::~TEncoderEngine() {
  Stop();
  CloseSaveFiles();
  JoinStopper();
}

QString TEncoderEngine::Message(const QString& key) const {
  const QString text = FMessages ? FMessages->Text(key) : QString();
  return text.isEmpty() ? key : text;
}

void TEncoderEngine::SwitchPrefilter(double cutoff) {
  if (FPrefilter) FPrefilter(cutoff);
}

TCurrentModes TEncoderEngine::Detect() {
  EnableEncode = TEncoderDetection::Detect(FProgramDir);
  Settings.GogoTeaMemory1.SamplingRate = 44100;
  return EnableEncode;
}

bool TEncoderEngine::Setup(const TBroadcastTarget& target, TStreamFormat* out, QString* mount) {
  SwitchPrefilter(0);
  CloseSaveFiles();  // a failed earlier start may have left them open
  SetupHost host(*this);
  const TStreamChoices choices = FChoices ? FChoices() : TStreamChoices{};
  TEncoderSetupResult r = TEncoderSetup::Run(choices, target, QDateTime::currentDateTime(), Settings, host);
  if (!r.Ok) {
    if (!r.MessageKey.isEmpty()) FDialogs->ShowMessage(Message(r.MessageKey));
    else if (!r.ErrorText.isEmpty()) FDialogs->ShowMessage(r.ErrorText);
    return false;
  }
  // The recording thread applies the filter as soon as it is on, so it is
  // switched on only with its final coefficients.
  if (r.PrefilterCutoff > 0) SwitchPrefilter(r.PrefilterCutoff);
  CurrentEncode = r.Mode;
  FMp3Log = std::move(r.Mp3Log);
  FWaveLog = std::move(r.WaveLog);
  const TRecordingSplit split(TRecordingSplit::ModeFromInt(choices.SplitMode), choices.SplitMinutes);
  if (FMp3Log && split.Active()) {
    const QString name = FMp3Log->fileName();
    const bool ogg = CurrentEncode == TCurrentMode::cmOgg || CurrentEncode == TCurrentMode::cmOpus ||
                     CurrentEncode == TCurrentMode::cmFlac;
    const auto format = CurrentEncode == TCurrentMode::cmAAC ? TEncodedParts::TFormat::Adts
                        : ogg                                ? TEncodedParts::TFormat::Ogg
                                                             : TEncodedParts::TFormat::Mp3;
    const int oggRate = CurrentEncode == TCurrentMode::cmOpus ? 48000 : 44100;  // granule positions
    FMp3Parts = std::make_unique<TEncodedParts>(std::move(FMp3Log), r.SaveBaseName,
                                                name.mid(name.lastIndexOf(u'.')), format, oggRate, split);
    FRelay.SetSaveFile(FMp3Parts.get());
  } else {
    FRelay.SetSaveFile(FMp3Log.get());
  }
  WatchSaveErrors();
  if (out) *out = r.Format;
  if (mount) *mount = r.Mount;
  return true;
}

bool TEncoderEngine::Start() {
  // Each start gets a pipe of its own: an earlier one may still be ending
  // in the background.
  if (FPipe->Started()) {
    FRouter->SetEncoderInput(nullptr);
    FPipe = std::make_unique<TEncoderPipe>();
  }
  FRelay.SetPort(FPort);
  if (CurrentEncode == TCurrentMode::cmACM) {
    if (!FInProcess.Start || !FInProcess.Start()) return false;
    FRouter->SetEncoderInput(FInProcess.Input);
  } else {
    const TEncoderCommand cmd = TEncoderCommandBuilder::Build(CurrentEncode, Settings);
    std::vector<std::string> args;
    for (const QString& a : cmd.Arguments) args.push_back(a.toStdString());
    const QString path = cmd.ProgramPath(FProgramDir);
    auto onOutput = [this](const uint8_t* data, size_t bytes) {
      FRelay.EncodeProc(data, static_cast<int32_t>(bytes));
    };
    auto onExit = [this, name = cmd.Program](const TEncoderPipe::ExitInfo& info) {
      if (info.Requested || !FOnEnded) return;
      QString why = info.Signal ? QStringLiteral("シグナル %1").arg(info.Signal)
                                : QStringLiteral("終了コード %1").arg(info.ExitCode);
      QString text = QStringLiteral("エンコーダ %1 が停止しました (%2)").arg(name, why);
      const QString tail = QString::fromLocal8Bit(info.ErrorTail.c_str()).trimmed();
      if (!tail.isEmpty()) text += QStringLiteral(": ") + tail.section(u'\n', -1);
      FOnEnded(text);
    };
    // Silence on air with no error would be worse than not going on air.
    // lame encodes nothing before a whole frame (1,152 stereo frames) has come.
    const bool wholeFrames = CurrentEncode == TCurrentMode::cmLame && Settings.Lame.DestSamplingRate == 44100;
    FPipe->SetInputUnit(wholeFrames ? 1152 * 4 : 0);
    if (!FPipe->Start(path.toStdString(), args, onOutput, onExit))
      throw EAppError(QStringLiteral("エンコーダを起動できません: %1").arg(QString::fromStdString(FPipe->ErrorText())));
    FRouter->SetEncoderInput(FPipe.get());
  }
  FRouter->SetWaveLog(FWaveLog.get());
  return true;
}

void TEncoderEngine::Stop() {
  FRouter->SetEncoderInput(nullptr);
  FRouter->SetWaveLog(nullptr);
  // The connection is already closed: what the encoder flushes now belongs in
  // the save file only, never at the head of the next broadcast's stream.
  FRelay.SetPort(nullptr);
  if (FPipe->Started()) StopInBackground();
  if (CurrentEncode == TCurrentMode::cmACM && FInProcess.Stop) FInProcess.Stop();
  SwitchPrefilter(0);
}

void TEncoderEngine::StopInBackground() {
  JoinStopper();
  // The encoder may take its time to finish (or never, if it is stuck): it
  // is ended on a thread of its own, which then closes the save files, so
  // the frames it still flushes are saved and the window never waits.
  FStopping = true;
  FStopper = std::thread([this, pipe = std::move(FPipe), mp3 = std::move(FMp3Log), wave = std::move(FWaveLog),
                          parts = std::move(FMp3Parts)]() mutable {
    pipe->Stop();
    FLastOutputBytes = pipe->OutputBytes();
    // An encoder that was never fed (the server refused the source at once)
    // flushed only its own padding: that file holds no sound.
    const bool fed = pipe->WrittenBytes() > 0;
    pipe.reset();
    FinishSaveFiles(std::move(mp3), std::move(wave), fed, std::move(parts));
    FStopping = false;
  });
  FPipe = std::make_unique<TEncoderPipe>();
}

void TEncoderEngine::JoinStopper() {
  if (FStopper.joinable()) FStopper.join();
}

void TEncoderEngine::WatchSaveErrors() {
  if (FWaveLog) {
    FWaveLog->SetErrorHandler(
        [this, path = FWaveLog->Path()](const QString& reason) { ReportSaveError(path, reason); });
  }
  const QString mp3Path = FMp3Log ? FMp3Log->fileName() : FMp3Parts ? FMp3Parts->FileName() : QString();
  FRelay.SetSaveErrorHandler([this, mp3Path](const QString& reason) { ReportSaveError(mp3Path, reason); });
}

void TEncoderEngine::ReportSaveError(const QString& path, const QString& reason) const {
  if (FOnSaveError) FOnSaveError(path, reason);
  else std::fprintf(stderr, "tavirel: %s: %s\n", path.toLocal8Bit().constData(), reason.toLocal8Bit().constData());
}

void TEncoderEngine::FinishSaveFiles(std::unique_ptr<QFile> mp3, std::unique_ptr<TWaveLog> wave, bool fed,
                                     std::unique_ptr<TEncodedParts> parts) {
  if (wave) {
    wave->Finish();  // a failure here reaches the handler too
    if (wave->DataBytes() == 0 && wave->ErrorText().isEmpty()) QFile::remove(wave->Path());
  }
  if (mp3) {
    FRelay.SetSaveFile(nullptr);
    const bool empty = (mp3->size() == 0 || !fed) && FRelay.SaveError().isEmpty();
    if (!mp3->flush() && FRelay.SaveError().isEmpty()) ReportSaveError(mp3->fileName(), mp3->errorString());
    mp3->close();
    if (empty) mp3->remove();
  }
  if (parts) {
    FRelay.SetSaveFile(nullptr);
    const QString path = parts->FileName();
    const QString error = parts->Finish(fed);
    if (!error.isEmpty() && FRelay.SaveError().isEmpty()) ReportSaveError(path, error);
  }
}

void TEncoderEngine::CloseSaveFiles() {
  FRouter->SetWaveLog(nullptr);
  // Files handed to a background stop are closed there, after the encoder's last frames.
  FinishSaveFiles(std::move(FMp3Log), std::move(FWaveLog), true, std::move(FMp3Parts));
}
