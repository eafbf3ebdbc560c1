/*
 * Asks each linked library for the version it reports at run time and builds the Japanese text of
 * the version dialog from those entries. Each entry pairs a name, a version string and a licence
 * label. libavcodec and libavformat are read through TDecodeLibrary's function table, while the
 * other FFmpeg libraries are called directly.
 */
#include "app/library_versions.h"

#include <lame/lame.h>
// pcre2.h needs a code unit width before it is included; 8 selects the pcre2_..._8 functions used
// below.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <pulse/version.h>
#include <zlib.h>

#include <QtGlobal>

extern "C" {
#include <libavutil/avutil.h>
#include <libswresample/swresample.h>
}

#include "audio/engine/decode_library.h"

namespace {

// FFmpeg packs major.minor.micro into one integer.
QString FFmpegVersion(unsigned v) {
  // Example: 0x3A0764 splits into 0x3A, 0x07 and 0x64, giving "58.7.100".
  return QStringLiteral("%1.%2.%3").arg(v >> 16).arg((v >> 8) & 0xff).arg(v & 0xff);
}

// libavcodec and libavformat are read through the music-file decoder
// library, which is loaded for this if it was not yet; without it their
// versions are unknown.
QString DecoderVersion(unsigned (*TDecodeModuleApi::*which)()) {
  // The member pointer chooses which version getter of the function table is called; a null table
  // gives "不明".
  const TDecodeModuleApi* api = TDecodeLibrary::Api();
  return api ? FFmpegVersion((api->*which)()) : QStringLiteral("不明");
}

QString Pcre2Version() {
  char buf[64] = {};
  // pcre2_config_8 writes the version string into buf; a negative result is reported as "?".
  if (pcre2_config_8(PCRE2_CONFIG_VERSION, buf) < 0) return QStringLiteral("?");
  return QString::fromLatin1(buf);
}

}  // namespace

QList<TLibraryVersions::TEntry> TLibraryVersions::InUse() {
  const QString lgpl21 = QStringLiteral("LGPL-2.1+");
  // The order of this list is the order of the lines in the dialog.
  return {
      {QStringLiteral("Qt"), QString::fromLatin1(qVersion()), QStringLiteral("LGPL-3.0")},
      {QStringLiteral("libpulse"), QString::fromLatin1(pa_get_library_version()), lgpl21},
      {QStringLiteral("libavcodec (FFmpeg)"), DecoderVersion(&TDecodeModuleApi::CodecVersion), lgpl21},
      {QStringLiteral("libavformat (FFmpeg)"), DecoderVersion(&TDecodeModuleApi::FormatVersion), lgpl21},
      {QStringLiteral("libavutil (FFmpeg)"), FFmpegVersion(avutil_version()), lgpl21},
      {QStringLiteral("libswresample (FFmpeg)"), FFmpegVersion(swresample_version()), lgpl21},
      {QStringLiteral("libmp3lame"), QString::fromLatin1(get_lame_version()), QStringLiteral("LGPL-2.0+")},
      {QStringLiteral("zlib"), QString::fromLatin1(zlibVersion()), QStringLiteral("Zlib")},
      {QStringLiteral("PCRE2"), Pcre2Version(), QStringLiteral("BSD-3-Clause")},
  };
}

QString TLibraryVersions::Text(const QString& programVersion) {
  QString text = QStringLiteral("ほしなぎキャスト バージョン %1\n\n").arg(programVersion);
  text += QStringLiteral(
      "このプログラムは下記のライブラリを動的にリンクして使っています。各ライブラリはそれぞれの"
      "ライセンスに従って配布されており、ソースはDebianのパッケージから入手できます。\n"
      "Ogg Vorbis は oggenc、MP3 (LAME) は lame の各プログラムを別プロセスで起動します"
      "（「エンコーダエンジンについて」を参照）。\n\n");
  text += QStringLiteral("使用中のライブラリ:\n");
  // One indented line per library: name, version and the licence in parentheses.
  for (const TEntry& e : InUse())
    text += QStringLiteral("  %1  %2  (%3)\n").arg(e.Name, e.Version, e.Licence);
  return text;
}
