// A broadcast with the in-process MP3 encoder: live sound from a private
// sound server through the capture chain and libpavona to a private Icecast 2,
// where a listener receives MP3 of the chosen profile carrying the tone.
#include <gtest/gtest.h>

#include "support/event_pump.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <cmath>

#include "app/on_air_control.h"
#include "app/ui/form1.h"
#include "audio/audio_system.h"
#include "encode/acm_enc.h"
#include "on_air_fixture.h"
#include "support/icecast_server.h"
#include "support/pulse_daemon.h"
#include "support/widget_app.h"
#include "ui/prop_grid.h"
#include "ui/radio_group.h"

namespace {

// Runs ffprobe on the first audio stream and returns the bare value of `key`. The nw=1:nk=1 writer
// drops section wrappers and key names. If ffprobe fails or does not finish within 30 s, whatever
// it printed is returned, possibly empty.
QString Probe(const QString& file, const QString& key) {
  QProcess p;
  p.start(testenv::FindProgram("ffprobe"), {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                           "stream=" + key, "-of", "default=nw=1:nk=1", file});
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

TEST(ACMOnAir, LiveSoundReachesIcecastAsMp3OfTheChosenProfile) {
  // A missing tool skips the test rather than failing it.
  for (const char* tool : {"icecast2", "pulseaudio", "ffprobe", "ffmpeg"})
    if (testenv::FindProgram(tool).isEmpty()) GTEST_SKIP() << tool << " is not installed";
  testenv::WidgetApp();
  PulseDaemon pulse;
  ASSERT_TRUE(pulse.Start()) << pulse.Error().toStdString();
  IcecastServer server;
  ASSERT_TRUE(server.Start()) << server.Error().toStdString();

  // The raw pointer is taken before ownership moves into the form, so collected dialog texts can
  // still be read for failure output.
  auto d = std::make_unique<ScriptedDialogs>();
  ScriptedDialogs* dialogs = d.get();
  auto form = std::make_unique<TForm1>(testenv::ProgramDir(), std::move(d));
  form->ConfirmClose = false;
  ASSERT_TRUE(form->ACM && form->ACM->Loaded());
  ASSERT_TRUE(form->FormStream->SpeedACM->isEnabled());
  // Feeding starts only once the recording device reports Capturing.
  ASSERT_TRUE(PumpUntil(
      [&] {
        return form->Audio->Recording() &&
               form->Audio->Recording()->CurrentState() == TRecordDevice::State::Capturing;
      },
      5000));
  pulse.StartFeeding("mic", PulseDaemon::Tone(1000, 0.5));

  TFormGeneral* g = form->FormGeneral;
  g->GroupRadioType->SetItemIndex(0);  // Icecast 2
  g->EditServer->setEditText("127.0.0.1");
  g->SpinPort->setValue(server.Port());
  g->EditPassword->setText(server.SourcePassword);
  g->PropGrid1->SetValue("Mount", "acm");
  TFormStream* s = form->FormStream;
  s->EncType1->setChecked(true);
  s->SpeedACM->setChecked(true);
  // setChecked does not emit clicked, so the click handler is called by hand to fill ListACM.
  s->SpeedACMClick();
  // Exactly one row must match; its 128 kbit/s, 44,100 Hz and stereo are what the ffprobe checks
  // below expect.
  const auto found = s->ListACM->findItems("128 kBit/s, 44,100 Hz, Stereo", Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1);
  s->ListACM->setCurrentItem(found.front());

  form->BitStartClick();

  testenv::PumpUntil([&] { return !form->OnAir->Starting(); }, 15000);
  ASSERT_TRUE(form->OnAir->Connected()) << (dialogs->Messages + dialogs->Errors + dialogs->Questions)
                                               .join("; ")
                                               .toStdString()
                                        << " status: " << form->LabelStatus->text().toStdString();
  // Each WaitForSource blocks at most 50 ms, so PumpUntil keeps the event loop turning between
  // polls.
  ASSERT_TRUE(PumpUntil([&] { return server.WaitForSource("/acm", 50); }, 5000)) << server.ErrorLog().toStdString();
  EXPECT_TRUE(form->ACM->IsEncoding());

  IcecastListener listener;
  ASSERT_TRUE(listener.Open(server.Port(), "/acm"));
  // Three seconds of stream at 16,000 bytes per second; the main thread keeps
  // delivering while the listener reads.
  constexpr int kWanted = 48000;
  // 128,000 bit/s / 8 = 16,000 bytes/s; three seconds gives 48,000.
  PumpUntil([&] { return listener.ReadAtLeast(kWanted, 20).size() >= kWanted; }, 20000);
  const QByteArray body = listener.Body();
  // The body is copied first; the broadcast is then stopped, and both the connection and the
  // encoder must be off.
  form->BitFinalClick();
  EXPECT_FALSE(form->OnAir->Connected());
  EXPECT_FALSE(form->ACM->IsEncoding());
  ASSERT_GE(body.size(), kWanted);

  QTemporaryDir dir;
  const QString file = dir.filePath("heard.mp3");
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(body);
  }
  EXPECT_EQ(Probe(file, "codec_name"), "mp3");
  EXPECT_EQ(Probe(file, "sample_rate"), "44100");
  EXPECT_EQ(Probe(file, "channels"), "2");
  EXPECT_EQ(Probe(file, "bit_rate"), "128000");

  // The tone: frequency from the zero crossings of the decoded middle second.
  QProcess dec;
  dec.start(testenv::FindProgram("ffmpeg"), {"-v", "error", "-i", file, "-f", "s16le", "-ac", "1", "-"});
  ASSERT_TRUE(dec.waitForFinished(30000));
  const QByteArray pcm = dec.readAllStandardOutput();
  const auto* x = reinterpret_cast<const int16_t*>(pcm.constData());
  // s16le mono has two bytes per sample.
  const qsizetype n = pcm.size() / 2;
  // More than 88,200 samples keeps the window n/2 − 22,050 … n/2 + 22,050, and the x[i − 1] before
  // it, inside the buffer.
  ASSERT_GT(n, 2 * 44100);
  int crossings = 0, peak = 0;
  for (qsizetype i = n / 2 - 22050 + 1; i < n / 2 + 22050; ++i) {
    if ((x[i - 1] < 0) != (x[i] < 0)) ++crossings;
    peak = std::max(peak, std::abs(static_cast<int>(x[i])));
  }
  // A sine changes sign twice per cycle, so crossings / 2 over one second of samples is its
  // frequency in Hz.
  EXPECT_NEAR(crossings / 2.0, 1000.0, 5.0);
  // Amplitude 0.5 of the 32,768 full scale gives a peak of 16,384; ±1,600 allows about 10 %
  // encoding loss.
  EXPECT_NEAR(peak, 16384, 1600);

  // Shutdown runs before the form is destroyed.
  form->Shutdown();
  form.reset();
}

}  // namespace
