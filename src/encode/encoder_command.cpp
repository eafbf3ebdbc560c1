/*
 * Maps an encoder mode to its program name and to argument text built from that engine's settings,
 * then splits the text at blanks into the argument list. cmACM yields an empty command.
 * ProgramPath joins the name to the encoder/ folder, which is the file that detection checks.
 */
#include "encode/encoder_command.h"

#include <cmath>

namespace {

// std::nearbyint rounds in the current floating-point mode, which by default sends halves to the
// even neighbour: 2.5 gives 2 and 3.5 gives 4.
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }  // default mode: ties to even

}  // namespace

QString TEncoderCommand::ProgramPath(const QString& programDir) const {
  QString dir = programDir;
  // The separator is added only when it is missing, so "/opt/app" and "/opt/app/" both give
  // "/opt/app/encoder/lame".
  if (!dir.endsWith(u'/')) dir += u'/';
  return dir + QStringLiteral("encoder/") + Program;
}

QString TEncoderCommandBuilder::ProgramName(TCurrentMode mode) {
  switch (mode) {
    case TCurrentMode::cmMP3: return QStringLiteral("ZadaVarede");
    case TCurrentMode::cmLame: return QStringLiteral("lame");
    case TCurrentMode::cmOgg: return QStringLiteral("oggenc2");
    case TCurrentMode::cmAAC: return QStringLiteral("qaac");
    case TCurrentMode::cmOpus: return QStringLiteral("ogg_opus");
    case TCurrentMode::cmFlac: return QStringLiteral("ogg_flac");
    case TCurrentMode::cmACM: break;
  }
  return {};
}

double TEncoderCommandBuilder::OggNominalBitrate(double quality) {
  // Grows exponentially with quality: 0.5 gives exp(1.4) × 32.13 ≈ 130.3 kbit/s, and 1.0 gives
  // about 354.
  return std::exp((quality + 0.2) * 2.0) * 32.13;
}

TEncoderCommand TEncoderCommandBuilder::Build(TCurrentMode mode, const TEncoderSettings& s) {
  QString args;
  switch (mode) {
    case TCurrentMode::cmLame:
      args = QStringLiteral("--resample %1 %2 -r -s 44100 -b %3 -")
                 .arg(QString::number(s.Lame.DestSamplingRate / 1000.0, 'f', 2),
                      s.Lame.EncodeType == TMP3Mode::mmMono ? QStringLiteral("-a -m m") : QStringLiteral("-m j"),
                      QString::number(s.Lame.Bitrate));
      break;
    case TCurrentMode::cmOgg: {
      const double nominal = OggNominalBitrate(s.OggVorbis.Quality);
      // The maximum is the nominal rate and the minimum is 90% of it: quality 0.5 gives -M 130 -m
      // 117.
      args = QStringLiteral("-r -R 44100 -M %1 -m %2 -").arg(RoundEven(nominal)).arg(RoundEven(nominal * 0.9));
      break;
    }
    case TCurrentMode::cmAAC:
      // Bitrate is held in bit/s, so 128000 becomes "128". For LC the empty second field leaves a
      // double blank, which the split below drops.
      args = QStringLiteral("--adts --cbr %1 %2 --raw - -o -")
                 .arg(QString::number(s.AAC.Bitrate / 1000),
                      s.AAC.EncodeType == TEncodeType::aet_he ? QStringLiteral("--he") : QString());
      break;
    case TCurrentMode::cmOpus:
      args = QStringLiteral("--bitrate %1 -").arg(s.Opus.Bitrate);
      break;
    case TCurrentMode::cmFlac:
      args = QStringLiteral("--level %1 -").arg(s.Flac.Level);
      break;
    case TCurrentMode::cmMP3: {
      const TGogoTeaDummy& g = s.GogoTeaMemory1;
      args = QStringLiteral("-b %1 -m %2 -sf %3 -df %4 -opt %5%6")
                 .arg(QString::number(g.BitRate), g.EncodeType == _MONO ? QStringLiteral("m") : QStringLiteral("j"),
                      QString::number(g.SamplingRate), QString::number(g.DestSamplingRate),
                      g.UsePsyAnalize ? QStringLiteral("p") : QString(), g.UseLPF ? QStringLiteral("l") : QString());
      break;
    }
    case TCurrentMode::cmACM:
      return {};
  }
  TEncoderCommand cmd;
  cmd.Program = ProgramName(mode);
  cmd.Text = QStringLiteral("./encoder/") + cmd.Program + u' ' + args;
  // SkipEmptyParts removes the gaps left by empty optional fields. Multi-word fields such as "-m
  // j" become separate arguments.
  cmd.Arguments = args.split(u' ', Qt::SkipEmptyParts);
  return cmd;
}
