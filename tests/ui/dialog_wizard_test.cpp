/*
 * Tests the wizard's plain helpers (navigator, completion values, relay list, calibration math),
 * then the dialog itself with its hooks replaced by fixed data, and finally the connection test
 * against a real Icecast server and against a RawListener. The fixture's hooks read the member
 * `signal`, so a test sets it and then calls Timer1Timer. SignalChoice and CalibrationActive
 * record into `choice` and `calibrating`, which the tests check.
 */
#include "ui/dialog_wizard.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <chrono>
#include <cmath>
#include <thread>
#include <numbers>

#include "audio/ui/music_gauge.h"
#include "support/event_pump.h"
#include "support/icecast_server.h"
#include "support/raw_listener.h"
#include "support/test_env.h"
#include "support/widget_app.h"
#include "general/trip_name.h"
#include "ui/wizard_calibration.h"

namespace {

using Nav = TWizardNavigator;

// Interleaved stereo frames from a function of the frame index.
QByteArray Stereo(int frames, const std::function<std::pair<int16_t, int16_t>(int)>& f) {
  // Four bytes per frame, for two 16-bit channels: 512 frames give 2048 bytes.
  QByteArray b(frames * 4, '\0');
  auto* s = reinterpret_cast<int16_t*>(b.data());
  for (int i = 0; i < frames; ++i) std::tie(s[2 * i], s[2 * i + 1]) = f(i);
  return b;
}
// Left and right samples stay interleaved: 512 frames give 1024 values.
std::span<const int16_t> Samples(const QByteArray& b) {
  return {reinterpret_cast<const int16_t*>(b.constData()), static_cast<size_t>(b.size() / 2)};
}

// The fix choice alone brings in the calibration and connection pages, and program and audio each
// bring their own page. The Complete page is always last.
TEST(WizardNavigator, NextAndPrevVisitOnlyTheChosenPages) {
  struct Case {
    bool server, program, audio, fix;
    std::vector<int> pages;  // visited by Next from page 0
  } cases[] = {
      {false, true, false, false, {Nav::pgProgram, Nav::pgComplete}},
      {true, true, true, true,
       {Nav::pgServer, Nav::pgProgram, Nav::pgAudio, Nav::pgCalibration, Nav::pgConnection, Nav::pgComplete}},
      {true, false, false, true, {Nav::pgServer, Nav::pgCalibration, Nav::pgConnection, Nav::pgComplete}},
      {false, false, false, false, {Nav::pgComplete}},
  };
  for (const Case& c : cases) {
    Nav nav;
    nav.SetChoices(c.server, c.program, c.audio, c.fix);
    // On the welcome page there is nothing to go back to.
    EXPECT_FALSE(nav.PrevEnabled());
    for (size_t i = 0; i < c.pages.size(); ++i) {
      nav.Next();
      EXPECT_EQ(nav.Page(), c.pages[i]);
      const bool last = i + 1 == c.pages.size();
      EXPECT_TRUE(nav.PrevEnabled());
      EXPECT_EQ(nav.NextEnabled(), !last);
      EXPECT_EQ(nav.CompleteEnabled(), last);
    }
    nav.Next();  // nothing beyond the last page
    EXPECT_EQ(nav.Page(), Nav::pgComplete);
    // The walk back starts from the page before the last. For {pgProgram, pgComplete}: i = 0 gives
    // pgProgram, then i = -1 gives pgWelcome.
    for (int i = static_cast<int>(c.pages.size()) - 2; i >= -1; --i) {
      nav.Prev();
      EXPECT_EQ(nav.Page(), i >= 0 ? c.pages[i] : Nav::pgWelcome);
      EXPECT_FALSE(nav.CompleteEnabled());
      EXPECT_TRUE(nav.NextEnabled());
    }
    EXPECT_FALSE(nav.PrevEnabled());
  }
}

TEST(WizardCompletion, ValuesForEachChoice) {
  TWizardChoices c;
  c.Title = "夜のラジオ";
  c.Genre = "トーク";
  c.Mount = "/night";
  c.DJ = "たろう#key";
  // Ladio without a relay: the server stays as it is.
  EXPECT_FALSE(wizard_completion::Build(c).Server);
  c.Relay = TWizardRelay{"std3.ladio.example", 8020, 12};
  // A relay supplies host and port. The password ("pekun") and the type (0) are fixed, and the
  // relay's congestion of 12 does not appear in the values.
  EXPECT_EQ(*wizard_completion::Build(c).Server, (TWizardServerValues{"std3.ladio.example", 8020, "pekun", 0}));
  c.Dest = TWizardChoices::dIcecast;
  c.IceServer = " ice.example ";
  c.IcePort = 8100;
  c.IcePass = "hackme";
  // The spaces around IceServer are trimmed.
  EXPECT_EQ(*wizard_completion::Build(c).Server, (TWizardServerValues{"ice.example", 8100, "hackme", 0}));
  c.Dest = TWizardChoices::dShoutcast;
  c.ShoutPass = "sc";
  EXPECT_EQ(*wizard_completion::Build(c).Server, (TWizardServerValues{"127.0.0.1", 8000, "sc", 1}));
  // The DJ name goes through with its "#key" part unchanged, and the two fields between Genre and
  // Mount stay empty.
  EXPECT_EQ(*wizard_completion::Build(c).Program, (TWizardProgramValues{"夜のラジオ", "トーク", "", "", "/night", "たろう#key"}));

  struct AudioCase {
    TWizardChoices::TEncoding enc;
    int quality;
    TWizardAudioValues expected;
  } audio[] = {
      {TWizardChoices::eMP3, 2, {1, 1, 1, "96", 0, "", 1}},
      {TWizardChoices::eMP3, 0, {1, 1, 1, "32", 0, "", 1}},
      {TWizardChoices::eOgg, 0, {2, 0, 0, "", 0, "", 1}},
      {TWizardChoices::eOgg, 2, {2, 0, 0, "", 10, "", 1}},
      {TWizardChoices::eAAC, 1, {3, 0, 0, "", 0, "32", 1}},
      {TWizardChoices::eAAC, 2, {3, 0, 0, "", 0, "48", 1}},
  };
  // Rate and channel indexes are both 1 here. In these expectations they show up as 1, 1 only for
  // MP3, while Ogg and AAC carry 0, 0.
  for (const AudioCase& a : audio) {
    c.Encoding = a.enc;
    c.QualityIndex = a.quality;
    c.SampleRateIndex = 1;
    c.ChannelIndex = 1;
    EXPECT_EQ(*wizard_completion::Build(c).Audio, a.expected) << a.enc << "/" << a.quality;
  }
  c.ApplyServer = c.ApplyProgram = c.ApplyAudio = false;
  const TWizardCompletion none = wizard_completion::Build(c);
  // With every Apply flag off, nothing is written, even though all choices are filled in.
  EXPECT_FALSE(none.Server || none.Charset || none.Program || none.Audio);
}

// The wizard starts from the pages, keeps what the user changed in it, and
// completing writes only what differs from the pages.
TEST(WizardCompletion, SeedRefreshAndOnlyChangesWritten) {
  struct SeedCase {
    TWizardServerValues server;
    TWizardAudioValues audio;
    QString charset;
    TWizardChoices::TDest dest;
    int quality, rate, channel;
    QString wantCharset;
  } seeds[] = {
      {{"std1.ladio.example", 8000, "pekun", 0}, {1, 1, 0, "32"}, "Shift-JIS", TWizardChoices::dLadio, 0, 1, 0, "Shift-JIS"},
      {{"ice.example.org", 8100, "pw", 0}, {1, 0, 1, "128"}, "UTF-8", TWizardChoices::dIcecast, 2, 0, 1, "UTF-8"},
      {{"sc.example.org", 8000, "pw", 1}, {2, 0, 0, "", 80}, "utf-8", TWizardChoices::dShoutcast, 2, 0, 0, "UTF-8"},
      {{"127.0.0.1", 8000, "pw", 0}, {3, 0, 0, "", 0, "32"}, "Shift-JIS", TWizardChoices::dIcecast, 1, 0, 0, "Shift-JIS"},
  };
  for (const SeedCase& s : seeds) {
    TWizardCurrent now{s.server, {"番組", "トーク", "説明", "http://a.example/", "/m", "DJ"}, s.audio, s.charset};
    const TWizardChoices c = wizard_completion::Seed(now);
    SCOPED_TRACE(s.server.Server.toStdString());
    EXPECT_EQ(c.Dest, s.dest);
    EXPECT_EQ(c.QualityIndex, s.quality);
    EXPECT_EQ(c.SampleRateIndex, s.rate);
    EXPECT_EQ(c.ChannelIndex, s.channel);
    EXPECT_EQ(c.Charset, s.wantCharset);
    EXPECT_EQ(*wizard_completion::ChosenServer(c), s.server);
    // Completing what was seeded, untouched, writes nothing at all.
    const TWizardCompletion same = wizard_completion::Build(c, c);
    EXPECT_FALSE(same.Server || same.Charset || same.Program || same.Audio);
  }

  TWizardCurrent page{{"127.0.0.1", 8100, "pw", 0}, {"夜", "トーク", "説明", "", "/night", "DJ"}, {1, 0, 1, "128"}, "UTF-8"};
  const TWizardChoices before = wizard_completion::Seed(page);
  TWizardChoices wizard = before;
  wizard.DJ = "たろう";  // changed in the wizard
  page.Program.Title = "朝";  // changed on the page meanwhile
  page.Server.Port = 8200;
  // Fields the wizard changed since `before` keep the wizard's value. All the others take the
  // freshly seeded page, so the title and port come from the page.
  const TWizardChoices shown = wizard_completion::Refresh(wizard, before, wizard_completion::Seed(page));
  EXPECT_EQ(shown.DJ, "たろう");
  EXPECT_EQ(shown.Title, "朝");
  EXPECT_EQ(shown.IcePort, 8200);
  // Only the programme changed: the 128 kbit/s stream the wizard cannot show stays.
  const TWizardCompletion done = wizard_completion::Build(shown, wizard_completion::Seed(page));
  // Compared with the current page, only the DJ differs, so Program is the one thing written. The
  // new port 8200 was taken over by Refresh and counts as unchanged.
  EXPECT_FALSE(done.Server || done.Charset || done.Audio);
  ASSERT_TRUE(done.Program);
  EXPECT_EQ(*done.Program, (TWizardProgramValues{"朝", "トーク", "説明", "", "/night", "たろう"}));
  // The charset alone is a change of its own.
  TWizardChoices sjis = shown;
  sjis.Charset = "Shift-JIS";
  // The two choices differ only in charset, so only Charset is written.
  const TWizardCompletion charset = wizard_completion::Build(sjis, shown);
  EXPECT_FALSE(charset.Server || charset.Program || charset.Audio);
  EXPECT_EQ(charset.Charset, "Shift-JIS");
}

TEST(WizardRelayList, CongestionZeroIsLeftOutAndTheRestSortedByCongestion) {
  const auto offered = wizard_relay_list::Offered(
      {{"a", 8000, 30}, {"b", 8010, 0}, {"c", 8020, 5}, {"d", 8030, 30}, {"e", 8040, 12}});
  ASSERT_EQ(offered.size(), 4u);
  // b (congestion 0) is dropped, and the rest are ordered c (5), e (12), a (30), d (30).
  EXPECT_EQ(offered[0].Host, "c");
  EXPECT_EQ(offered[1].Host, "e");
  EXPECT_EQ(offered[2].Host, "a");  // equal congestion keeps the directory's order
  EXPECT_EQ(offered[3].Host, "d");
  EXPECT_EQ(wizard_relay_list::RowText(offered[0]), "c:8020 [Jam:5]");
}

TEST(WizardCalibration, MeterLevelsAndQuarterPeriodShift) {
  // A full-scale square with a period of 64 frames gives the top level, 0.
  const QByteArray square = Stereo(512, [](int i) {
    const int16_t v = (i / 32) % 2 ? 32767 : -32768;
    return std::pair{v, v};
  });
  EXPECT_EQ(wizard_calibration::MeterLevel(Samples(square)), 0);
  EXPECT_EQ(wizard_calibration::MeterLevel(Samples(Stereo(512, [](int) { return std::pair<int16_t, int16_t>{0, 0}; }))),
            wizard_calibration::kMeterMin);
  // Half scale on both channels: 200 * log10(0.5) = -60.2 -> -60.
  EXPECT_EQ(wizard_calibration::MeterLevel(Samples(Stereo(512, [](int i) {
              const int16_t v = i % 2 ? 16384 : -16384;
              return std::pair{v, v};
            }))),
            -60);
  // 511 frames, one short of the block the other cases use, give no level at all.
  EXPECT_FALSE(wizard_calibration::MeterLevel(Samples(Stereo(511, [](int) { return std::pair<int16_t, int16_t>{1, 1}; }))));

  // Eight whole periods of a sine: shifted by a quarter period it is the cosine.
  std::vector<int16_t> sine(512);
  // Eight periods in 512 samples means a period of 64 samples, so a quarter period is 16 samples.
  for (int i = 0; i < 512; ++i) sine[i] = static_cast<int16_t>(std::lround(20000 * std::sin(2 * std::numbers::pi * 8 * i / 512)));
  const std::vector<int16_t> shifted = wizard_calibration::QuarterShift(sine);
  ASSERT_EQ(shifted.size(), 512u);
  for (int i = 0; i < 512; ++i)
    ASSERT_NEAR(std::abs(shifted[i]), std::abs(20000 * std::cos(2 * std::numbers::pi * 8 * i / 512)), 3) << i;

  // Sine left, same sine right: the figure is a circle of radius 20000 * zoom / 512.
  const QByteArray tone = Stereo(512, [&](int i) { return std::pair{sine[i], sine[i]}; });
  // With zoom 2 the radius is 20000 × 2 / 512 ≈ 78.1. There is one point per frame.
  const auto points = wizard_calibration::LissajousPoints(Samples(tone), 2);
  ASSERT_EQ(points.size(), 512u);
  for (const QPoint& p : points) EXPECT_NEAR(std::hypot(p.x(), p.y()), 20000.0 * 2 / 512, 1.5);
}

class DialogWizardTest : public ::testing::Test {
 protected:
  // The application object has to exist before any dialog in the suite is built.
  static void SetUpTestSuite() { testenv::WidgetApp(); }
  TWizardHooks Hooks() {
    TWizardHooks h;
    // The fixed list ignores the cancel flag and returns at once. Its std1 entry has congestion 0,
    // so the wizard drops it.
    h.RelayList = [](const std::atomic<bool>&) {
      return std::vector<TWizardRelay>{{"std5.ladio.example", 8050, 40}, {"std1.ladio.example", 8000, 0},
                                       {"std2.ladio.example", 8010, 7}};
    };
    h.RandomMount = [] { return QStringLiteral("/word1234"); };
    h.LatestSignal = [this] { return signal; };
    h.SignalChoice = [this](int c) { choice = c; };
    h.CalibrationActive = [this](bool on) { calibrating = on; };
    // Read from the source tree. EditGenre having entries shows the file was loaded.
    h.GenreFile = QStringLiteral(TAVIREL_SOURCE_DIR "/data/sjis/Genre.ini");
    return h;
  }
  QByteArray signal;
  int choice = -1;
  bool calibrating = false;
};

TEST_F(DialogWizardTest, ControlsFollowTheChoices) {
  TWizardHooks h = Hooks();
  // In the order MP3, Ogg, AAC, going by the checks below: only Ogg is turned off.
  h.EncodersEnabled = {true, false, true};
  TDialogWizard w(h);
  // The relay list is loaded off the main thread, so events are pumped until it lands.
  ASSERT_TRUE(testenv::PumpUntil([&] { return w.RelayListLoaded(); }));
  // Three relays minus std1 (congestion 0) leaves 2, and std2 (7) sorts before std5 (40).
  ASSERT_EQ(w.ComboLadioList->count(), 2);
  EXPECT_EQ(w.ComboLadioList->itemText(0), "std2.ladio.example:8010 [Jam:7]");
  EXPECT_EQ(w.ComboLadioList->currentIndex(), 0);
  EXPECT_FALSE(w.RadioEncOgg->isEnabled());
  EXPECT_TRUE(w.RadioEncAAC->isEnabled());
  EXPECT_GT(w.EditGenre->count(), 0);

  // The destination brings its character set; the welcome line is for a first start only.
  EXPECT_EQ(w.ComboCharset->currentText(), "Shift-JIS");
  EXPECT_TRUE(w.LabelFirstStart->isHidden());
  w.RadioShoutcast->setChecked(true);
  // Choosing Shoutcast switches the charset to UTF-8 and turns off both mount controls.
  EXPECT_EQ(w.ComboCharset->currentText(), "UTF-8");
  EXPECT_FALSE(w.EditMount->isEnabled());
  EXPECT_FALSE(w.BitMountRandom->isEnabled());
  w.RadioIcecast->setChecked(true);
  EXPECT_TRUE(w.EditMount->isEnabled());
  w.BitMountRandomClick();
  EXPECT_EQ(w.EditMount->text(), "/word1234");
  w.RadioEncAAC->setChecked(true);
  // With AAC, rate and channel cannot be chosen, which matches AAC's audio values of 0, 0.
  EXPECT_FALSE(w.ComboSampleRate->isEnabled());
  EXPECT_FALSE(w.ComboChannel->isEnabled());
  w.RadioEncMP3->setChecked(true);
  EXPECT_TRUE(w.ComboSampleRate->isEnabled());
  w.EditDJ->setText("たろう#abc");
  EXPECT_EQ(w.DisplayDJ->text(), BuildTripName("たろう#abc"));

  // Completion: only programme and audio, MP3 at high quality.
  w.CheckApplyServer->setChecked(false);
  w.CheckApplyFix->setChecked(false);
  w.EditTitle->setText("夜のラジオ");
  w.ComboQuality->setCurrentIndex(2);
  std::optional<TWizardCompletion> done;
  w.OnComplete = [&](const TWizardCompletion& c) { done = c; };
  w.show();
  // With server and fix turned off, Next goes program, audio, complete.
  w.ButtonNextClick();
  EXPECT_EQ(w.Navigator().Page(), Nav::pgProgram);
  w.ButtonNextClick();
  EXPECT_EQ(w.Navigator().Page(), Nav::pgAudio);
  w.ButtonNextClick();
  EXPECT_EQ(w.Navigator().Page(), Nav::pgComplete);
  EXPECT_TRUE(w.ButtonComplete->isEnabled());
  EXPECT_FALSE(w.ButtonNext->isEnabled());
  w.ButtonCompleteClick();
  ASSERT_TRUE(done);
  EXPECT_FALSE(done->Server);
  EXPECT_EQ(done->Program->Title, "夜のラジオ");
  // MP3 at quality index 2 gives "96", as in ValuesForEachChoice.
  EXPECT_EQ(done->Audio->EncodeBrate, "96");
  // Completing resets the wizard to the welcome page and hides it.
  EXPECT_EQ(w.Navigator().Page(), Nav::pgWelcome);
  EXPECT_FALSE(w.isVisible());
}

// Enter on the last page completes (the focus is not on 閉じる); the relay
// fetch is given up when the wizard goes, instead of holding the window.
TEST_F(DialogWizardTest, EnterOnTheLastPageCompletesAndTheFetchIsCancelled) {
  // Atomics, because the fetch runs on another thread.
  std::atomic<bool> sawCancel{false}, fetching{false};
  TWizardHooks h = Hooks();
  h.RelayList = [&](const std::atomic<bool>& cancel) {
    fetching = true;
    // A directory that never answers (bounded, as a real fetch is).
    for (int i = 0; i < 2000 && !cancel.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    sawCancel = cancel.load();
    return std::vector<TWizardRelay>{};
  };
  {
    TDialogWizard w(h);
    // Waiting for the fetch to start makes sure the wizard is closed in the middle of it.
    ASSERT_TRUE(testenv::PumpUntil([&] { return fetching.load(); }));
    std::optional<TWizardCompletion> done;
    w.OnComplete = [&](const TWizardCompletion& c) { done = c; };
    w.CheckApplyServer->setChecked(false);
    w.CheckApplyAudio->setChecked(false);
    w.CheckApplyFix->setChecked(false);
    w.show();
    w.ButtonNextClick();
    w.EditTitle->setText("夜のラジオ");
    // The focus is in a line edit, yet Return still goes to the default button.
    w.EditTitle->setFocus();
    w.ButtonNextClick();
    ASSERT_EQ(w.Navigator().Page(), Nav::pgComplete);
    EXPECT_TRUE(w.ButtonComplete->isDefault());
    QTest::keyClick(&w, Qt::Key_Return);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->Program->Title, "夜のラジオ");
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.RelayListLoaded());  // still fetching: closing did not wait for it
  }
  // The wizard was destroyed at the end of the scope. The fetch is expected to have seen the
  // cancel flag rather than run out its 20 s loop.
  EXPECT_TRUE(sawCancel.load());
}

TEST_F(DialogWizardTest, CalibrationRunsOnlyOnItsPageAndAFullScaleSquareReachesZero) {
  TDialogWizard w(Hooks());
  w.show();
  EXPECT_FALSE(w.Timer1Active());
  // With every choice on, four Next clicks go server, program, audio, calibration.
  for (int i = 0; i < 4; ++i) w.ButtonNextClick();
  ASSERT_EQ(w.Navigator().Page(), Nav::pgCalibration);
  EXPECT_TRUE(w.Timer1Active());
  EXPECT_TRUE(calibrating);
  // Entering the page reports choice 0, and the player radio reports 2.
  EXPECT_EQ(choice, 0);
  w.RadioLisaPlayer->setChecked(true);
  EXPECT_EQ(choice, 2);

  // A full-scale square with a period of 32 frames drives the gauge to 0.
  signal = Stereo(1024, [](int i) {
    const int16_t v = (i / 16) % 2 ? 32767 : -32768;
    return std::pair{v, v};
  });
  w.Timer1Timer();
  EXPECT_EQ(w.MusicGauge1->Progress(), 0);
  signal = Stereo(512, [](int) { return std::pair<int16_t, int16_t>{0, 0}; });
  w.Timer1Timer();
  EXPECT_EQ(w.MusicGauge1->Progress(), -400);
  // 100 bytes are 25 frames, under a block, so the gauge keeps its value.
  signal = QByteArray(100, '\x7f');  // too short: nothing changes
  w.Timer1Timer();
  EXPECT_EQ(w.MusicGauge1->Progress(), -400);

  // Leaving the page, going back to it and hiding the window each switch the timer and calibration
  // off or on.
  w.ButtonNextClick();
  EXPECT_FALSE(w.Timer1Active());
  EXPECT_FALSE(calibrating);
  w.ButtonPrevClick();
  EXPECT_TRUE(w.Timer1Active());
  w.hide();
  EXPECT_FALSE(w.Timer1Active());
  EXPECT_FALSE(calibrating);
}

// Counts Finished signals and keeps the last verdict and text.
struct TestRun {
  int calls = 0;
  TWizardConnectionTest::TVerdict verdict{};
  QString text;
};

TestRun RunTest(TWizardConnectionTest& t, const TWizardConnectionTest::TTarget& target) {
  TestRun r;
  // The connection is kept so it can be cut before `r` goes out of scope.
  auto c = QObject::connect(&t, &TWizardConnectionTest::Finished,
                            [&](TWizardConnectionTest::TVerdict v, const QString& s) {
                              ++r.calls;
                              r.verdict = v;
                              r.text = s;
                            });
  t.Start(target);
  // Pumps for up to 15 s. A calls value of 0 afterwards means Finished never came.
  testenv::PumpUntil([&] { return r.calls > 0; }, 15000);
  QObject::disconnect(c);
  return r;
}

TEST(WizardConnectionTest, RealIcecastTellsRightWrongPasswordAndMountInUse) {
  testenv::WidgetApp();
  IcecastServer server;
  ASSERT_TRUE(server.Start()) << server.Error().toStdString();
  TWizardConnectionTest test;
  struct Case {
    int type;
    const char* password;
    const char* mount;
    TWizardConnectionTest::TVerdict verdict;
    const char* says;
  } cases[] = {
      {0, "hackme", "/wizard", TWizardConnectionTest::vAccepted, "パスワードは正しく"},
      {0, "wrong", "/wizard", TWizardConnectionTest::vWrongPassword, "パスワードが違います"},
      {0, "hackme", "", TWizardConnectionTest::vAccepted, "接続できました"},
      {1, "hackme", "", TWizardConnectionTest::vAccepted, "接続できました"},
      {1, "wrong", "", TWizardConnectionTest::vWrongPassword, "パスワードが違います"},
  };
  for (const Case& c : cases) {
    const TestRun r = RunTest(test, {"127.0.0.1", server.Port(), c.password, c.type, c.mount});
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(r.verdict, c.verdict) << c.type << c.password << " " << r.text.toStdString();
    EXPECT_TRUE(r.text.contains(QString::fromUtf8(c.says))) << r.text.toStdString();
  }
  IcecastSource holder;
  // The holder occupies /taken. The test asks for "taken" without a slash, and the message is
  // expected to name "/taken".
  ASSERT_TRUE(holder.Open(server.Port(), "/taken", "hackme", "other"));
  ASSERT_TRUE(server.WaitForSource("/taken"));
  const TestRun taken = RunTest(test, {"127.0.0.1", server.Port(), "hackme", 0, "taken"});
  EXPECT_EQ(taken.verdict, TWizardConnectionTest::vMountInUse) << taken.text.toStdString();
  EXPECT_TRUE(taken.text.contains(QStringLiteral("「/taken」は今ほかの放送が使っています")));
}

TEST(WizardConnectionTest, SilentAndMissingServersAreExplained) {
  testenv::WidgetApp();
  RawListener silent;  // takes the connection and never answers
  // NeverRead with no Reply runs no thread: connects succeed into the backlog and never get an
  // answer.
  ASSERT_TRUE(silent.Start(false, RawListener::TMode::NeverRead));
  TWizardConnectionTest test;
  // A short timeout, so the silent server is reported quickly.
  test.TimeoutMs = 300;
  TestRun r = RunTest(test, {"127.0.0.1", silent.Port(), "x", 0, "/m"});
  EXPECT_EQ(r.verdict, TWizardConnectionTest::vNoAnswer);
  EXPECT_TRUE(r.text.contains(QStringLiteral("応答がありません")));
  // Nothing listens on a port that was free a moment ago, so the connect is refused.
  r = RunTest(test, {"127.0.0.1", testenv::FreeLoopbackPort(), "x", 0, "/m"});
  EXPECT_EQ(r.verdict, TWizardConnectionTest::vNoServer);
  EXPECT_TRUE(r.text.contains(QStringLiteral("接続できませんでした（接続を断られました）")))
      << r.text.toStdString();
  // Judge classifies a reply by server type. A 403 from type 0 counts as refused.
  EXPECT_EQ(TWizardConnectionTest::Judge(0, "HTTP/1.0 403 Forbidden\r\n\r\nToo many sources"),
            TWizardConnectionTest::vRefused);
  EXPECT_EQ(TWizardConnectionTest::Judge(1, "invalid password\r\n"), TWizardConnectionTest::vWrongPassword);
  // Type 0 builds an Icecast SOURCE request. The mount "live" gets a leading slash, and the stream
  // is marked not public.
  EXPECT_EQ(TWizardConnectionTest::Login({"h", 8000, "pw", 0, "live"}),
            "SOURCE /live ICE/1.0\r\nContent-Type: audio/mpeg\r\nAuthorization: Basic c291cmNlOnB3\r\n"
            "User-Agent: Tavirel connection test\r\nice-public: 0\r\n\r\n");
}

TEST_F(DialogWizardTest, ConnectionPageTestsTheChosenServer) {
  IcecastServer server;
  ASSERT_TRUE(server.Start()) << server.Error().toStdString();
  TDialogWizard w(Hooks());
  ASSERT_TRUE(testenv::PumpUntil([&] { return w.RelayListLoaded(); }));
  w.RadioIcecast->setChecked(true);
  w.EditIceServer->setText("127.0.0.1");
  w.SpinIcePort->setValue(server.Port());
  w.EditIcePass->setText("hackme");
  w.EditTitle->setText("夜のラジオ");
  w.EditMount->setText("/night");
  w.EditDJ->setText("たろう#abc");
  w.show();
  // Screenshots only on request, into the folder the environment names (docs/screenshots).
  const QString dir = qEnvironmentVariable("TAVIREL_SCREENSHOT_DIR");
  signal = Stereo(1024, [](int i) {
    const double a = 2 * std::numbers::pi * 5 * i / 512;
    return std::pair{static_cast<int16_t>(24000 * std::sin(a)), static_cast<int16_t>(24000 * std::sin(a))};
  });
  // Pages 1 to 7 run from welcome to complete. Page 5 is calibration and gets one timer tick of
  // the sine. Page 6 is the connection page, which tests the chosen server.
  for (int page = 1; page <= 7; ++page) {
    if (page == 5) w.Timer1Timer();
    if (page == 6) {
      // ButtonTest becomes usable again once the test has finished.
      ASSERT_TRUE(testenv::PumpUntil([&] { return w.ButtonTest->isEnabled(); }, 15000));
      EXPECT_TRUE(w.LabelTestResult->text().contains(QStringLiteral("パスワードは正しく")))
          << w.LabelTestResult->text().toStdString();
    }
    testenv::PumpFor(30);
    const QPixmap shot = w.grab();
    EXPECT_FALSE(shot.isNull());
    if (!dir.isEmpty()) {
      EXPECT_TRUE(shot.save(dir + QStringLiteral("/wizard_page%1.png").arg(page)));
    }
    if (page < 7) w.ButtonNextClick();
  }
  // A wrong password on the way back says so.
  w.ButtonPrevClick();
  w.ButtonPrevClick();
  w.ButtonPrevClick();
  w.ButtonPrevClick();
  w.ButtonPrevClick();
  // Five steps back from complete lead to the server page.
  ASSERT_EQ(w.Navigator().Page(), Nav::pgServer);
  w.EditIcePass->setText("wrong");
  // Going forward to the connection page runs the test again, this time with the wrong password.
  for (int i = 0; i < 4; ++i) w.ButtonNextClick();
  ASSERT_EQ(w.Navigator().Page(), Nav::pgConnection);
  ASSERT_TRUE(testenv::PumpUntil([&] { return w.ButtonTest->isEnabled(); }, 15000));
  EXPECT_TRUE(w.LabelTestResult->text().contains(QStringLiteral("パスワードが違います")));
  w.hide();
}

}  // namespace
