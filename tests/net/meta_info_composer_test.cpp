/*
 * Tests how a broadcast title is gathered from players and custom sources. TWinampCaption extracts
 * the song from a window caption; TMetaInfoComposer asks one source per call through std::function
 * hooks and returns an empty title when a hook gives nothing or throws; TCustomMetaSource reads a
 * text file, a window caption or a URL. URL fetches run in the background: a fetch starts on
 * second 0 or 30 of a minute, finishes while the Qt event loop is pumped, and its text becomes the
 * title on the next tick. Files and replies are read only up to a cap, and refusals are reported
 * through the Problem signal.
 */
#include "net/meta_info_composer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "net/custom_meta_source.h"
#include "net/winamp_caption.h"
#include "support/endless_http_server.h"
#include "support/event_pump.h"

namespace {

int argc = 1;
char arg0[] = "test";
char* argv[] = {arg0, nullptr};
// One application object for the whole binary, built before any test runs, so PumpUntil has an
// event loop and signals can be delivered; argc and argv stay at namespace scope because Qt keeps
// a reference to argc.
QCoreApplication app(argc, argv);

// Second 7 is neither 0 nor 30, so no URL fetch starts at this time.
const QDateTime kQuiet(QDate(2026, 12, 12), QTime(20, 0, 7));  // not a fetch second

}  // namespace

TEST(WinampCaption, SongTextOfTheCaption) {
  struct Case {
    const char* caption;
    const char* song;
  } cases[] = {
      {"12. Artist - Song - Winamp", "Artist - Song"},
      {"Artist - Song - Winamp", "Artist - Song"},
      {"Artist - Song", ""},
      {"3. Mr. X - Y. Z - Winamp - Winamp", "Mr. X - Y. Z - Winamp"},  // last suffix, first ". "
      {"Winamp 5.9", ""},
  };
  // SongOf drops only the last " - Winamp" and the track number up to the first ". "; a caption
  // without that suffix gives an empty song.
  for (const Case& c : cases)
    EXPECT_EQ(TWinampCaption::SongOf(QString::fromUtf8(c.caption)).toStdString(), c.song) << c.caption;
}

TEST(MetaInfoComposer, TitleOfEachSource) {
  TMetaInfoComposer composer;
  std::optional<TArtistTitle> tags = TArtistTitle{QStringLiteral("歌手"), QStringLiteral("曲")};
  QString wmpName = QStringLiteral("Name"), wmpArtist = QStringLiteral("Band");
  std::optional<QString> winampCaption = QStringLiteral("1. A - B - Winamp");
  QString askedClass;
  // The hooks capture the locals by reference, so changing tags, wmpName or winampCaption below
  // changes what the next call sees.
  composer.InternalPlayerTags = [&] { return tags; };
  composer.WMPName = [&] { return wmpName; };
  composer.WMPArtist = [&] { return wmpArtist; };
  composer.WindowCaption = [&](const QString& cls) {
    askedClass = cls;
    return winampCaption;
  };
  const QString edit = QStringLiteral("typed");
  auto title = [&](TMetaSource s) { return composer.GetMetaInfo(s, kQuiet, edit); };

  EXPECT_EQ(title(TMetaSource::Internal), QStringLiteral("歌手 - 曲"));
  // WMP parts are joined artist first, even though the name hook is a separate call.
  EXPECT_EQ(title(TMetaSource::WMP), QStringLiteral("Band - Name"));
  EXPECT_EQ(title(TMetaSource::Winamp), QStringLiteral("A - B"));
  // The Winamp window is looked up by this exact class.
  EXPECT_EQ(askedClass, QStringLiteral("winamp v1.x"));
  EXPECT_EQ(title(TMetaSource::ITunes), QString());
  EXPECT_EQ(title(TMetaSource::Manual), QString());
  // Custom stays empty while composer.Custom is unset.
  EXPECT_EQ(title(TMetaSource::Custom), QString()) << "no custom source configured";

  // Sources that stop delivering give an empty title.
  tags.reset();
  wmpName.clear();
  winampCaption.reset();
  EXPECT_EQ(title(TMetaSource::Internal), QString());
  EXPECT_EQ(title(TMetaSource::WMP), QString());
  EXPECT_EQ(title(TMetaSource::Winamp), QString());

  // An error inside a source yields an empty title, not a crash.
  composer.InternalPlayerTags = []() -> std::optional<TArtistTitle> { throw std::runtime_error("gone"); };
  EXPECT_EQ(title(TMetaSource::Internal), QString());
}

TEST(CustomMetaSource, FileWindowClassDisabledAndOpenDialog) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("now.txt"));
  struct Case {
    QByteArray bytes;
    QString want;
  } cases[] = {
      {"line1\nline2", QStringLiteral("line1\r\nline2\r\n")},
      {"line1\r\nline2\r\n", QStringLiteral("line1\r\nline2\r\n")},
      {"\x8b\xc8\x96\xbc\r\n", QStringLiteral("曲名\r\n")},              // Shift_JIS file
      {"\xef\xbb\xbf\xe6\x9b\xb2", QStringLiteral("曲\r\n")},            // UTF-8 with BOM
      {"", QString()},
  };
  TCustomMetaSource custom;
  custom.Kind = TCustomMetaKind::File;
  custom.FileName = path;
  // Each case rewrites the same file. Title turns bare LF into CRLF, ends the text with CRLF,
  // takes Shift_JIS or UTF-8 with a BOM, and gives empty for an empty file.
  for (const Case& c : cases) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.bytes);
    f.close();
    EXPECT_EQ(custom.Title(kQuiet, QString()), c.want) << c.bytes.toStdString();
  }
  custom.FileName = dir.filePath(QStringLiteral("missing.txt"));
  // A missing file gives an empty title, not the text that is passed in.
  EXPECT_EQ(custom.Title(kQuiet, QStringLiteral("old")), QString());

  custom.Kind = TCustomMetaKind::WindowClass;
  custom.WindowClass = QStringLiteral("myplayer");
  // Only the class "myplayer" has a caption in this lookup; any other class gets nullopt and so an
  // empty title.
  custom.SetCaptionLookup([](const QString& cls) -> std::optional<QString> {
    if (cls == QStringLiteral("myplayer")) return QStringLiteral("Now playing");
    return std::nullopt;
  });
  EXPECT_EQ(custom.Title(kQuiet, QString()), QStringLiteral("Now playing"));
  custom.WindowClass = QStringLiteral("other");
  EXPECT_EQ(custom.Title(kQuiet, QString()), QString());

  custom.Kind = TCustomMetaKind::Disabled;
  // Disabled ignores the typed text as well.
  EXPECT_EQ(custom.Title(kQuiet, QStringLiteral("typed")), QString());

  TMetaInfoComposer composer;
  custom.Kind = TCustomMetaKind::WindowClass;
  custom.WindowClass = QStringLiteral("myplayer");
  bool dialogOpen = true;
  composer.Custom = &custom;
  // While this hook reports the dialog open, the composer returns empty for Custom although the
  // source has a caption.
  composer.CustomDialogShowing = [&] { return dialogOpen; };
  EXPECT_EQ(composer.GetMetaInfo(TMetaSource::Custom, kQuiet, QString()), QString());
  dialogOpen = false;
  EXPECT_EQ(composer.GetMetaInfo(TMetaSource::Custom, kQuiet, QString()), QStringLiteral("Now playing"));
}

TEST(CustomMetaSource, UrlIsFetchedOnTheHalfMinuteAndAFailureKeepsTheLastText) {
  httplib::Server server;
  std::atomic<int> hits{0};
  std::string lastAgent, lastAccept, lastAuth;
  std::mutex seen;
  server.Get("/np", [&](const httplib::Request& req, httplib::Response& res) {
    ++hits;
    {
      std::lock_guard lock(seen);
      lastAgent = req.get_header_value("User-Agent");
      lastAccept = req.get_header_value("Accept");
      lastAuth = req.get_header_value("Authorization");
    }
    res.set_content("\xe6\x9b\xb2 - \xe5\x90\x8d", "text/plain; charset=utf-8");
  });
  server.set_keep_alive_max_count(1);  // no idle connection to wait for at stop
  // The server takes a free loopback port and serves on its own thread, so this thread stays free
  // to pump Qt events while the fetch runs.
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });

  TCustomMetaSource custom;
  custom.Kind = TCustomMetaKind::Url;
  custom.Url = QStringLiteral("http://127.0.0.1:%1/np").arg(port);
  const QDateTime half(QDate(2026, 12, 12), QTime(20, 0, 30));

  // Between fetch seconds the title is what the box shows.
  EXPECT_EQ(custom.Title(kQuiet, QStringLiteral("typed")), QStringLiteral("typed"));
  EXPECT_FALSE(custom.Fetching());
  // On the half minute a fetch starts; its text becomes the next tick's title.
  EXPECT_EQ(custom.Title(half, QStringLiteral("typed")), QStringLiteral("typed"));
  EXPECT_TRUE(custom.Fetching());
  // A second call within the same second starts no new request, which hits == 1 below confirms.
  EXPECT_EQ(custom.Title(half, QStringLiteral("typed")), QStringLiteral("typed")) << "no second fetch";
  ASSERT_TRUE(testenv::PumpUntil([&] { return !custom.Fetching(); }));
  EXPECT_EQ(hits.load(), 1);
  // The fetched text is used on the tick right after the fetch, and at second 32 the title is the
  // box's text again.
  EXPECT_EQ(custom.Title(half.addSecs(1), QStringLiteral("typed")), QStringLiteral("曲 - 名"));
  EXPECT_EQ(custom.Title(half.addSecs(2), QStringLiteral("typed")), QStringLiteral("typed"));
  {
    std::lock_guard lock(seen);
    // The fetcher sends these User-Agent and Accept headers and no Authorization header.
    EXPECT_EQ(lastAgent, "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(lastAccept, "text/html, */*");
    EXPECT_EQ(lastAuth, "");
  }

  server.stop();
  serving.join();
  // Second 0 of the next minute is also a fetch second; the stopped server makes this fetch fail,
  // and the tick after it still shows the last fetched text.
  custom.Title(half.addSecs(30), QString());
  EXPECT_TRUE(custom.Fetching());
  ASSERT_TRUE(testenv::PumpUntil([&] { return !custom.Fetching(); }));
  EXPECT_EQ(custom.Title(half.addSecs(31), QString()), QStringLiteral("曲 - 名"));
}

// A title URL whose server never ends its reply: the fetch stops at its cap
// while the bytes arrive, the last title stays, and the status line is told
// once. What the server could send is bounded by the cap and socket buffers.
TEST(CustomMetaSource, AnEndlessReplyStopsAtTheCap) {
  EndlessHttpServer endless;
  TCustomMetaSource custom;
  custom.Kind = TCustomMetaKind::Url;
  custom.Url = QStringLiteral("http://127.0.0.1:%1/np").arg(endless.Port());
  QStringList problems;
  QObject::connect(&custom, &TCustomMetaSource::Problem, [&](const QString& m) { problems << m; });
  const QDateTime half(QDate(2026, 12, 12), QTime(20, 0, 30));
  // Round 0 fetches on second 30 and round 1 on second 0 of the next minute; both replies run into
  // the cap.
  for (int round = 0; round < 2; ++round) {
    custom.Title(half.addSecs(30 * round), QStringLiteral("typed"));
    ASSERT_TRUE(custom.Fetching());
    ASSERT_TRUE(testenv::PumpUntil([&] { return !custom.Fetching(); }, 20000)) << "the reply was read without end";
    // No text was ever fetched, so the tick after the fetch is empty rather than the typed text.
    EXPECT_EQ(custom.Title(half.addSecs(30 * round + 1), QStringLiteral("typed")), QString());
  }
  ASSERT_EQ(problems.size(), 1) << "told once while it lasts";
  EXPECT_TRUE(problems[0].contains(QStringLiteral("タイトル URL"))) << problems[0].toStdString();
  EXPECT_TRUE(problems[0].contains(QStringLiteral("大きすぎる"))) << problems[0].toStdString();
  // Two rounds, each bounded by the cap plus up to 16 MiB that socket buffers may have taken in
  // before the read stopped.
  EXPECT_LT(endless.BytesSent(), 2 * (TCustomMetaSource::kMaxUrlBytes + (16 << 20)));
}

// A title file that is a FIFO without a writer, or a device: refused without
// blocking (a writer appears after a few seconds should the open block, so
// that the test fails instead of hanging); a huge regular file is read only
// up to the cap.
TEST(CustomMetaSource, AFileThatIsNoRegularFileIsRefusedWithoutBlocking) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath(QStringLiteral("pipe"));
  // A FIFO with no writer: a blocking open for reading would wait until someone opens the write
  // end.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  std::atomic<bool> done{false}, rescued{false};
  // After at most 80 × 100 ms the thread opens the write end without blocking, which succeeds only
  // if a reader holds the FIFO open, so rescued set to true means Title was stuck in open.
  std::thread rescue([&] {
    for (int i = 0; i < 80 && !done.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (done.load()) return;
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    rescued = fd >= 0;
    if (fd >= 0) ::close(fd);
  });
  TCustomMetaSource custom;
  custom.Kind = TCustomMetaKind::File;
  QStringList problems;
  QObject::connect(&custom, &TCustomMetaSource::Problem, [&](const QString& m) { problems << m; });
  // Each path is tried twice; the second attempt on the same path reports nothing new, which is
  // why exactly two problems are expected.
  for (const QString& path : {fifo, QStringLiteral("/dev/zero")}) {
    custom.FileName = path;
    EXPECT_EQ(custom.Title(kQuiet, QStringLiteral("typed")), QString()) << path.toStdString();
    EXPECT_EQ(custom.Title(kQuiet, QStringLiteral("typed")), QString()) << path.toStdString();
  }
  done = true;
  rescue.join();
  EXPECT_FALSE(rescued.load()) << "the open blocked on the FIFO";
  ASSERT_EQ(problems.size(), 2) << "once per refused file";
  EXPECT_TRUE(problems[0].contains(fifo) && problems[0].contains(QStringLiteral("通常のファイルではない")));

  const QString big = dir.filePath(QStringLiteral("big.txt"));
  QFile f(big);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  const QByteArray line(1023, 'x');
  // 2 × cap / 1024 lines of 1023 bytes plus LF, that is twice the cap in bytes.
  for (qint64 i = 0; i < 2 * TCustomMetaSource::kMaxFileBytes / 1024; ++i) f.write(line + "\n");
  f.close();
  QString refusal = QStringLiteral("unset");
  // FileText clears the refusal for a regular file even when it cuts the text at the cap.
  const QString text = TCustomMetaSource::FileText(big, &refusal);
  EXPECT_TRUE(refusal.isEmpty());
  // The cap keeps cap / 1024 whole lines, and each LF becomes CRLF: for a cap of 1024 × 1024 bytes
  // that is 1024 lines × 1025 characters.
  EXPECT_EQ(text.size(), TCustomMetaSource::kMaxFileBytes / 1024 * (1023 + 2));
}
