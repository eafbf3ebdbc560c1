/*
 * Checks the Stream page for one broadcast start, picks the encoder mode and writes that engine's
 * settings. It then fills the result with the announced stream format, the mount and the prefilter
 * cutoff. Save files are opened last, after every refusal and confirmation, so a refused start
 * creates no file. If the WAVE file fails, the encoded file already opened is removed. A refusal
 * carries either a message key or a full error text.
 */
#include "encode/encoder_setup.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cmath>

#include "encode/encoder_command.h"
#include "encode/recording_split.h"
#include "encode/save_name.h"

// In the default host ACM is unavailable, so an ACM start is refused with MSG_NOTFOUNDACM unless a
// host overrides this.
bool TEncoderSetupHost::SetupACM(TStreamFormat*, int*, QString* messageKey) {
  *messageKey = QStringLiteral("MSG_NOTFOUNDACM");
  return false;
}

// These are defined here, where QFile is a complete type. The header only declares QFile, and
// destroying the unique_ptr<QFile> member needs the full definition.
TEncoderSetupResult::TEncoderSetupResult() = default;
TEncoderSetupResult::~TEncoderSetupResult() = default;
TEncoderSetupResult::TEncoderSetupResult(TEncoderSetupResult&&) noexcept = default;
TEncoderSetupResult& TEncoderSetupResult::operator=(TEncoderSetupResult&&) noexcept = default;

namespace {

TEncoderSetupResult Refuse(const QString& key) {
  TEncoderSetupResult r;
  r.MessageKey = key;
  return r;
}

QString Channels(bool mono) { return mono ? QStringLiteral("1") : QStringLiteral("2"); }

}  // namespace

// 32000 Hz gives 320; 24000 or 22050 Hz gives 160.
int TEncoderSetup::Mp3MaxKbps(int destSamplingRate) { return destSamplingRate >= 32000 ? 320 : 160; }

bool TEncoderSetup::NeedsLadioCheck(int kbps, const QString& server) {
  // This is a case-insensitive substring test on the server text. Exactly 64 kbit/s gives no
  // warning.
  return kbps > 64 && server.toLower().contains(QLatin1String(kLadioDomain));
}

double TEncoderSetup::PrefilterCutoff(int destSamplingRate) {
  if (destSamplingRate <= 0 || destSamplingRate >= 44100) return 0.0;
  // Below 44.1 kHz the cutoff is the destination rate divided by 2.6, rounded to whole hertz.
  // Example: 22050 gives 8481 Hz, about 0.1923 of 44100.
  return std::nearbyint(destSamplingRate / 2.6) / 44100.0;
}

QString TEncoderSetup::OggMount(const QString& mount) {
  const qsizetype slash = mount.lastIndexOf(u'/');
  const qsizetype dot = mount.lastIndexOf(u'.');
  // An extension counts only when its dot comes after the last slash. "/live.OGG" is kept as it
  // is, while "/a.b/live" and "/live.mp3" get ".ogg" appended.
  const QString ext = dot > slash ? mount.mid(dot).toLower() : QString();
  return ext == QLatin1String(".ogg") ? mount : mount + QStringLiteral(".ogg");
}

TEncoderSetupResult TEncoderSetup::Run(const TStreamChoices& page, const TBroadcastTarget& target,
                                       const QDateTime& now, TEncoderSettings& settings,
                                       TEncoderSetupHost& host) {
  const bool saving = page.CheckSaveStreamWave || page.CheckSaveStreamMP3;
  // This is checked first, so a missing save folder refuses the start before any setting is
  // touched.
  if (saving && (page.EditSaveStream.isEmpty() || !QDir(page.EditSaveStream).exists()))
    return Refuse(QStringLiteral("MSG_STREAMSAVE_NOTFOUND"));

  TEncoderSetupResult r;
  r.Mount = target.Mount;

  TCurrentMode mode;
  // EncType1 selects MP3 with the chosen engine. Otherwise the first set flag among Ogg, Opus and
  // FLAC wins, and AAC is the fallback.
  if (page.EncType1) {
    mode = page.Engine == TMp3Engine::Gogo   ? TCurrentMode::cmMP3
           : page.Engine == TMp3Engine::Lame ? TCurrentMode::cmLame
                                             : TCurrentMode::cmACM;
  } else {
    mode = page.EncType2   ? TCurrentMode::cmOgg
           : page.EncType4 ? TCurrentMode::cmOpus
           : page.EncType5 ? TCurrentMode::cmFlac
                           : TCurrentMode::cmAAC;
  }
  QString extension = QStringLiteral(".mp3");

  switch (mode) {
    case TCurrentMode::cmMP3:
    case TCurrentMode::cmLame: {
      const bool gogo = mode == TCurrentMode::cmMP3;
      // At 44.1 kHz the lowest rates give no valid MP3 frame for the engine.
      const int lowest = gogo ? 3 : 4;
      // Index 0 to 2 (GOGO) or 0 to 3 (LAME) is refused, and only at 44100. A negative index skips
      // this test.
      if (page.EncodeBrateIndex >= 0 && page.EncodeBrateIndex < lowest && page.EncodeSRate == QLatin1String("44100"))
        return Refuse(QStringLiteral("MSG_INVALID_BITRATE"));
      bool okRate = false, okBits = false;
      const int chosen = page.EncodeBrate.toInt(&okBits);
      const int rate = page.EncodeSRate.toInt(&okRate);
      if (!okRate || !okBits || chosen <= 0 || rate <= 0) return Refuse(QStringLiteral("MSG_INVALID_BITRATE"));
      // The encoder makes no frames above the format's top rate; the server
      // and its listeners are told the rate the frames really carry.
      const int bitrate = std::min(chosen, Mp3MaxKbps(rate));
      if (NeedsLadioCheck(bitrate, target.Server) && !host.ConfirmHighBitrate()) return Refuse(QString());
      r.PrefilterCutoff = PrefilterCutoff(rate);
      const bool mono = page.EncodeChannel == 0;
      if (gogo) {
        TGogoTeaDummy& g = settings.GogoTeaMemory1;
        g.UsePsyAnalize = page.EncodeUsePsyAnalize;
        g.UseLPF = page.EncodeUseLPF;
        g.BitRate = bitrate;
        g.DestSamplingRate = rate;
        g.EncodeType = mono ? _MONO : _JOINT;
      } else {
        settings.Lame.Bitrate = bitrate;
        settings.Lame.DestSamplingRate = rate;
        settings.Lame.EncodeType = mono ? TMP3Mode::mmMono : TMP3Mode::mmJointStereo;
      }
      r.Format = {QStringLiteral("audio/mpeg"), QString::number(rate), QString::number(bitrate), Channels(mono)};
      break;
    }
    case TCurrentMode::cmACM: {
      int rate = 0;
      QString key;
      if (!host.SetupACM(&r.Format, &rate, &key)) return Refuse(key);
      bool ok = false;
      const int kbps = r.Format.Bitrate.toInt(&ok);
      // The warning is skipped when the host's bitrate text is not a number.
      if (ok && NeedsLadioCheck(kbps, target.Server) && !host.ConfirmHighBitrate()) return Refuse(QString());
      r.PrefilterCutoff = PrefilterCutoff(rate);
      break;
    }
    case TCurrentMode::cmOgg: {
      // TrackQuality is in hundredths: 50 gives 0.5, which is announced as the rounded nominal
      // rate of 130 kbit/s.
      settings.OggVorbis.Quality = page.TrackQuality / 100.0;
      extension = QStringLiteral(".ogg");
      // A SHOUTcast server has no mount point to extend.
      if (!target.Mount.isEmpty()) r.Mount = OggMount(target.Mount);
      // This is true only when ".ogg" had to be added, so the General page learns of the changed
      // mount.
      r.WriteBackMount = r.Mount != target.Mount;
      const double nominal = TEncoderCommandBuilder::OggNominalBitrate(settings.OggVorbis.Quality);
      r.Format = {QStringLiteral("application/ogg"), QStringLiteral("44100"),
                  QString::number(static_cast<int>(std::nearbyint(nominal))), QStringLiteral("2")};
      break;
    }
    case TCurrentMode::cmOpus:
    case TCurrentMode::cmFlac: {
      const bool opus = mode == TCurrentMode::cmOpus;
      const QStringList allowed = opus ? stream_lists::OpusBitrates() : stream_lists::FlacLevels();
      const int value = opus ? page.ComboOpusBit : page.ComboFlacLevel;
      // A value outside the listed choices is refused with a full error text, not a message key.
      if (!allowed.contains(QString::number(value))) {
        TEncoderSetupResult refused;
        refused.ErrorText = opus ? QStringLiteral("Opus のビットレート %1 kbit/s は使えません。ストリームページの一覧から選んでください。").arg(value)
                                 : QStringLiteral("FLAC の圧縮レベル %1 は使えません。ストリームページの一覧（0～8）から選んでください。").arg(value);
        return refused;
      }
      // Lossless runs at up to the PCM rate itself.
      const int kbps = opus ? value : kFlacNominalKbps;
      // FLAC always announces 1411 kbit/s, so towards the marked service it always asks for
      // confirmation.
      if (NeedsLadioCheck(kbps, target.Server) && !host.ConfirmHighBitrate()) return Refuse(QString());
      if (opus) settings.Opus.Bitrate = value;
      else settings.Flac.Level = value;
      extension = opus ? QStringLiteral(".opus") : QStringLiteral(".oga");
      if (!target.Mount.isEmpty()) r.Mount = OggMount(target.Mount);
      r.WriteBackMount = r.Mount != target.Mount;
      // Opus always decodes at 48 kHz; FLAC keeps the master signal's rate.
      r.Format = {QStringLiteral("audio/ogg"), opus ? QStringLiteral("48000") : QStringLiteral("44100"),
                  QString::number(kbps), QStringLiteral("2")};
      break;
    }
    case TCurrentMode::cmAAC: {
      if (page.ComboAACBit <= 0) return Refuse(QStringLiteral("MSG_INVALID_BITRATE"));
      // No HE-AAC encoder is available: LC frames announced as HE would
      // mislead every listener, so the start is refused instead.
      if (page.ComboAACType == 0) return Refuse(QStringLiteral("MSG_HEAAC_UNAVAILABLE"));
      // The page gives kbit/s and the settings hold bit/s: 128 becomes 128000, and dividing by
      // 1000 gives back 128 for the check and the format.
      settings.AAC.Bitrate = page.ComboAACBit * 1000;
      if (NeedsLadioCheck(settings.AAC.Bitrate / 1000, target.Server) && !host.ConfirmHighBitrate())
        return Refuse(QString());
      extension = QStringLiteral(".aac");
      settings.AAC.EncodeType = TEncodeType::aet_lc;
      r.Format = {QStringLiteral("audio/aac"), QStringLiteral("44100"), QString::number(settings.AAC.Bitrate / 1000),
                  QStringLiteral("2")};
      break;
    }
  }
  r.Mode = mode;
  // The MP3 modes never change the mount, but they always write it back.
  if (mode == TCurrentMode::cmMP3 || mode == TCurrentMode::cmLame) r.WriteBackMount = true;

  const TRecordingSplit split(TRecordingSplit::ModeFromInt(page.SplitMode), page.SplitMinutes);
  // Without splitting, the WAVE suffix is plain ".wav" and the encoded suffix is just the
  // extension, e.g. ".mp3".
  const QString firstPart = split.Active() ? TRecordingSplit::PartPath(QString(), 1) : QStringLiteral(".wav");
  // A split recording splits the encoded file too, into parts named alike.
  const QString encodedName = split.Active() ? firstPart.chopped(4) + extension : extension;
  if (saving)
    r.SaveBaseName =
        TSaveName::FreeBaseName(page.EditSaveStream, target.Title, now, {encodedName, firstPart});
  if (page.CheckSaveStreamMP3) {
    auto file = std::make_unique<QFile>(r.SaveBaseName + encodedName);
    // Truncate empties any file already at that path. On failure the partly filled r is discarded;
    // no other file has been created yet.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      TEncoderSetupResult failed;
      failed.ErrorText = QStringLiteral("保存ファイルを作成できません: %1 (%2)").arg(file->fileName(), file->errorString());
      return failed;
    }
    r.Mp3Log = std::move(file);
  }
  if (page.CheckSaveStreamWave) {
    auto wave = std::make_unique<TWaveLog>();
    if (split.Active()) wave->SetSplit(split, r.SaveBaseName);
    const QString path = r.SaveBaseName + firstPart;
    if (!wave->Create(path)) {
      TEncoderSetupResult failed;
      failed.ErrorText = QStringLiteral("保存ファイルを作成できません: %1 (%2)").arg(path, wave->ErrorText());
      // The encoded file was already created, so it is removed; a failed start leaves no file
      // behind.
      if (r.Mp3Log) r.Mp3Log->remove();
      return failed;
    }
    r.WaveLog = std::move(wave);
  }
  r.Ok = true;
  return r;
}
