#include "ui/meta_data_group.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include "net/custom_meta_source.h"
#include "net/meta_updater.h"
#include "support/raw_listener.h"
#include "support/widget_app.h"
#include "ui/dialog_custom_metadata.h"

namespace {

// Before any test, also while the runner only lists them.
[[maybe_unused]] QApplication& kApp = testenv::WidgetApp();

// A title server: answers each update request with 200 OK.
struct TitleServer : RawListener {
  TitleServer() {
    HttpReplies = {HttpOk()};
    Start();
  }
};

struct Fixture {
  TMetaDataGroup group;
  std::optional<TArtistTitle> tags;
  bool connected = true;
  int port = 0;

  Fixture() {
    // Both callbacks read the fixture's fields when called, so changes to tags, connected and port
    // take effect on the next tick.
    group.InternalPlayerTags = [this] { return tags; };
    group.ReadConnection = [this] {
      TMetaUpdateSnapshot s;
      s.connected = connected;
      s.server = QStringLiteral("127.0.0.1");
      s.port = port;
      s.password = QStringLiteral("pw");
      s.mount = QStringLiteral("/live");
      return s;
    };
  }
  // The song field of the request the listener got, or "(none)".
  std::string SentSong(TitleServer& server) {
    // TerminateUpdate runs whether or not a request came, so no update is left running into the
    // next step.
    const auto got = server.WaitForRequest(1500);
    group.TerminateUpdate();
    if (!got) return "(none)";
    // Adding 6 skips past "&song=" itself; the field ends at the space before the HTTP version in
    // the request line.
    const qsizetype from = got->indexOf("&song=") + 6;
    return got->mid(from, got->indexOf(' ', from) - from).toStdString();
  }
};

}  // namespace

TEST(MetaDataGroup, TickCopiesAChangedTitleAndSendsItWhenAutoIsDown) {
  Fixture f;
  f.tags = TArtistTitle{QStringLiteral("Artist"), QStringLiteral("Song")};
  {
    TitleServer server;
    f.port = server.Port();
    // A tick copies the tags into the box as "Artist - Song" and, with auto send on, sends it
    // form-encoded, spaces as +.
    f.group.Timer1Timer();
    EXPECT_EQ(f.group.EditMetaData->text(), QStringLiteral("Artist - Song"));
    EXPECT_EQ(f.SentSong(server), "Artist+-+Song");
  }
  {
    TitleServer server;  // same title again: nothing to send
    f.port = server.Port();
    f.group.Timer1Timer();
    EXPECT_EQ(f.SentSong(server), "(none)");
  }
  {
    TitleServer server;  // the source stops delivering: an empty title goes out
    f.port = server.Port();
    f.tags.reset();
    f.group.Timer1Timer();
    EXPECT_EQ(f.group.EditMetaData->text(), QString());
    // The song field is still sent, empty.
    EXPECT_EQ(f.SentSong(server), "");
  }
  {
    TitleServer server;  // auto off: the box follows, nothing is sent
    f.port = server.Port();
    f.group.ButtonSendMetaAuto->setChecked(false);
    f.tags = TArtistTitle{QStringLiteral("B"), QStringLiteral("C")};
    f.group.Timer1Timer();
    EXPECT_EQ(f.group.EditMetaData->text(), QStringLiteral("B - C"));
    EXPECT_EQ(f.SentSong(server), "(none)");
  }
}

TEST(MetaDataGroup, ManualTitleIsSentByTheButtonAndNeverOverwritten) {
  Fixture f;
  f.tags = TArtistTitle{QStringLiteral("Artist"), QStringLiteral("Song")};
  f.group.SetSource(TMetaSource::Manual);
  f.group.EditMetaData->setText(QStringLiteral("手入力 です"));
  {
    TitleServer server;
    f.port = server.Port();
    // With the Manual source a tick neither overwrites the typed text nor sends it.
    f.group.Timer1Timer();
    EXPECT_EQ(f.group.EditMetaData->text(), QStringLiteral("手入力 です"));
    EXPECT_EQ(f.SentSong(server), "(none)");
  }
  {
    TitleServer server;
    f.port = server.Port();
    f.group.Button2->click();
    // The text goes out percent-encoded with lower-case hex, its space as +.
    EXPECT_EQ(f.SentSong(server), "%8e%e8%93%fc%97%cd+%82%c5%82%b7");
  }
  {
    TitleServer server;  // connection closed: the button sends nothing
    f.port = server.Port();
    f.connected = false;
    f.group.Button2->click();
    EXPECT_EQ(f.SentSong(server), "(none)");
  }
}

TEST(MetaDataGroup, CustomFileSourceAndItsDialog) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("np.txt"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("Now on air");
  file.close();

  Fixture f;
  f.group.SetSource(TMetaSource::Custom);
  // The dialog's choice reaches the source when OK is pressed.
  QTimer::singleShot(0, [&] {
    f.group.DialogCustomMetadata->RadioFile->setChecked(true);
    f.group.DialogCustomMetadata->EditFile->setText(path);
    f.group.DialogCustomMetadata->ButtonOK->click();
  });
  f.group.Button1->click();
  EXPECT_EQ(f.group.CustomSource()->Kind, TCustomMetaKind::File);
  f.group.Timer1Timer();
  // The file's text is shown with CRLF added at its end.
  EXPECT_EQ(f.group.EditMetaData->text(), QStringLiteral("Now on air\r\n"));
  f.group.Timer1Timer();  // unchanged text: stays as it is
  EXPECT_EQ(f.group.EditMetaData->text(), QStringLiteral("Now on air\r\n"));
}
