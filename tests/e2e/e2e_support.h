#pragma once
// Pieces shared by the end-to-end tests: the application object, event
// pumping, scripted dialogs, and a listener that hunts for the first frame of
// what it heard, as real players do.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>

#include "app/dialog_service.h"
#include "support/event_pump.h"
#include "support/audio_probe.h"
#include "support/icecast_server.h"
#include "support/test_env.h"
#include "support/widget_app.h"

namespace e2e {

using testenv::PumpUntil;

// Answers every question with Yes and remembers what it was shown.
class ScriptedDialogs : public TDialogService {
 public:
  QStringList shown;
  void ShowMessage(const QString& text) override { shown << text; }
  bool AskYesNo(const QString& text, const QString&, TIcon) override {
    shown << text;
    return true;
  }
  void ShowBox(const QString& text, const QString&, TIcon) override { shown << text; }
  std::optional<QString> InputQuery(const QString&, const QString&, const QString& initial) override {
    return initial;
  }
  void ShowErrorDialog(const QString& text) override { shown << text; }
};

// One listener on its own thread: the main thread has to keep delivering.
inline QByteArray Listen(quint16 port, const QString& mount, int bytes) {
  QByteArray body;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    IcecastListener listener;
    if (listener.Open(port, mount, 5000)) body = listener.ReadAtLeast(bytes, 20000);
    done = true;
  });
  PumpUntil([&] { return done.load(); }, 30000);
  reader.join();
  return body;
}

// Length of the MP3 or ADTS frame whose header starts at p, 0 if none does.
inline int FrameLength(const uint8_t* p, size_t left, const QString& codec) {
  if (left < 7 || p[0] != 0xFF) return 0;
  if (codec == "aac") {
    if ((p[1] & 0xF6) != 0xF0) return 0;
    return ((p[3] & 3) << 11) | (p[4] << 3) | (p[5] >> 5);
  }
  if ((p[1] & 0xE0) != 0xE0 || ((p[1] >> 1) & 3) != 1) return 0;  // layer III only
  static const int kRates[3][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}};
  static const int kKbps1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
  static const int kKbps2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
  const int version = (p[1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
  const int rateIndex = (p[2] >> 2) & 3, brIndex = p[2] >> 4;
  if (version == 1 || rateIndex == 3) return 0;
  const int rate = version == 3 ? std::array{44100, 48000, 32000}[rateIndex] : kRates[version][rateIndex];
  const int kbps = version == 3 ? kKbps1[brIndex] : kKbps2[brIndex];
  if (!kbps || !rate) return 0;
  return (version == 3 ? 144 : 72) * kbps * 1000 / rate + ((p[2] >> 1) & 1);
}

// A listener joins the stream at any byte; real players hunt for a run of
// frames, and so does this before the decoders look at it.
inline QByteArray FromFirstFrame(const QByteArray& heard, const QString& codec) {
  if (codec != "mp3" && codec != "aac") return heard;
  const auto* d = reinterpret_cast<const uint8_t*>(heard.constData());
  const size_t n = static_cast<size_t>(heard.size());
  for (size_t i = 0; i + 7 < n; ++i) {
    size_t at = i;
    int chained = 0;
    while (chained < 4 && at + 7 < n) {
      const int len = FrameLength(d + at, n - at, codec);
      if (len < 7) break;
      at += static_cast<size_t>(len);
      ++chained;
    }
    if (chained == 4) return heard.mid(static_cast<qsizetype>(i));
  }
  return {};
}

// A program directory of its own for a run of the real program (--home): the
// build's encoder programs and the data files a broadcast reads.
inline bool MakeProgramHome(const QString& home) {
  const QDir prog(testenv::ProgramDir());
  const QDir h(home);
  if (!QFile::link(prog.filePath("encoder"), h.filePath("encoder"))) return false;
  for (const char* file : {"Messages.ini", "MountDictionary.ini"})
    if (!QFile::copy(prog.filePath(file), h.filePath(file))) return false;
  return true;
}

inline QString SaveTo(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
  return path;
}

// The title of `mount` on a server that declares no charset for it: Icecast
// shows the UTF-8 bytes sent as Latin-1, so they are read back as bytes.
inline QString SourceTitle(const IcecastServer& server, const QString& mount) {
  const auto status = server.SourceStatus(mount);
  return status ? QString::fromUtf8(status->value("title").toString().toLatin1()) : QString();
}

// The dominant frequency of an MP3 stream a listener heard (0: nothing
// decodable), written to `dir` for the decoder.
inline double HeardToneHz(const QTemporaryDir& dir, const QString& name, const QByteArray& heard) {
  const QByteArray frames = FromFirstFrame(heard, QStringLiteral("mp3"));
  if (frames.isEmpty()) return 0;
  return audioprobe::ToneFrequency(audioprobe::DecodeMono(SaveTo(dir, name, frames)));
}

}  // namespace e2e
