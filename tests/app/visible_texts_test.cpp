// Every text a user reads in the window and its dialogs is Japanese, except
// the program's own English captions and the names of formats, protocols and
// products. The walk reads the captions of visible widgets (labels, buttons,
// group boxes, tabs, list and table items, headers, choices, placeholders,
// menus, window titles); typed or received content (addresses, file names,
// logs) is data and not read. With TAVIREL_SCREENSHOT_DIR set it also saves
// each page at the size the window takes on a 1366x768 screen, and the
// dialogs it opens.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTableWidget>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

#include "app/broadcast_core.h"
#include "app/ui/dialog_data_flow.h"
#include "app/ui/dialog_reconnect.h"
#include "app/ui/error_dialog.h"
#include "app/ui/dialog_servers.h"
#include "app/ui/form1.h"
#include "app/ui/tavirel_application.h"
#include "audio/ui/dialog_controller.h"
#include "audio/ui/dialog_select_loopback.h"
#include "community/ui/dialog_jam.h"
#include "community/ui/form_bbs.h"
#include "encode/ui/dialog_acm_mp3.h"
#include "net/offline_relay.h"
#include "net/ui/dialog_offline.h"
#include "on_air_fixture.h"
#include "support/event_pump.h"
#include "support/test_env.h"
#include "support/widget_app.h"
#include "ui/dialog_custom_metadata.h"
#include "ui/dialog_wizard.h"
#include "ui/form_advance.h"
#include "ui/form_general.h"
#include "ui/form_genre.h"

namespace {

// English words a user may read. Each group says why it stays.
// clang-format off
const QStringList kAllowed = {
    // The program's own captions: the status line and throughput at rest, the
    // default recording device, the server type's Auto switch, the scope's
    // panels, the player's headers, the offline dialog's player buttons and
    // groups, the Internal page's meters, the monitor's counts, the Stream
    // page's engine states and filter, the tools' switches, the board's
    // Button1, OK buttons.
    "Status", "Speed", "Default", "Device", "Auto", "Spectram", "Wave", "Lissajous", "Track", "Artist",
    "Length", "Play", "Stop", "STOP", "Record", "Readme", "Live", "Dest", "Mix", "Vista", "Available",
    "Peak", "Total", "MAX", "AGC", "DC", "LPF", "KHz", "ON", "OFF", "WMP", "Shoutcast", "Button1", "OK",
    // Formats, codecs, their engines and libraries.
    "MP3", "MPEG", "Layer", "Ogg", "Vorbis", "Opus", "FLAC", "AAC", "LC", "HE", "WAVE", "WAV", "LAME", "GOGO", "ACM", "PCM",
    "CBR", "VBR", "ID3", "UTF", "Shift_JIS", "Shift", "JIS", "kbps", "Hz", "kHz", "dB", "dBFS", "bit", "ch",
    "libmp3lame",
    // Protocols, services and products named as such.
    "Icecast", "SHOUTcast", "HTTP", "HTTPS", "URL", "UPnP", "IP", "TCP", "TLS", "PUT", "SOURCE", "SHA",
    "Twitter", "Fediverse", "Mastodon",
    "PIN", "ICQ", "AIM", "IRC", "DJ", "ID", "BBS", "MPRIS", "PulseAudio", "PipeWire", "Qt", "E-MAIL", "E-mail", "Winamp",
    "iTunes", "Skype",
    // Genre names of the shipped genre list, as Japanese listeners write them.
    "J-POP", "BGM",
    // Names a user types or sets: environment variables, keys.
    "TAVIREL_TWITTER_KEY", "TAVIREL_TWITTER_SECRET", "Ctrl", "Pause", "mstdn.example",
    // Units.
    "ms", "sec",
};
// clang-format on

// Longer names that hold ordinary English words: the codec products the ACM
// dialog offers.
const QStringList kAllowedPhrases = {
    "Fraunhofer IIS MPEG Audio Layer-3 ACM codec professional",
    "Fraunhofer IIS MPEG Audio Layer-3 ACM codec advance",
};

// Words of `text` (mnemonic marks and markup removed) not in the list.
QStringList Foreign(QString text) {
  if (Qt::mightBeRichText(text)) text = QTextDocumentFragment::fromHtml(text).toPlainText();
  text.remove(QLatin1Char('&'));
  for (const QString& phrase : kAllowedPhrases) text.remove(phrase);
  // File names (a design, a sound) are data.
  static const QRegularExpression fileName(
      QStringLiteral("\\b[\\w\\-]+\\.(dsn|ini|wav|mp3|ogg|log|html)\\b"));
  text.remove(fileName);
  QStringList found;
  static const QRegularExpression word(QStringLiteral("[A-Za-z][A-Za-z0-9_.\\-]*[A-Za-z0-9]|[A-Za-z]"));
  for (const auto& m : word.globalMatch(text)) {
    QString w = m.captured();
    if (kAllowed.contains(w)) continue;
    // "MP3/Ogg", "Shift-JIS", "LAME.exe": each part on its own.
    const QStringList parts = w.split(QRegularExpression(QStringLiteral("[.\\-_]")), Qt::SkipEmptyParts);
    bool allAllowed = parts.size() > 1;
    for (const QString& p : parts) allAllowed = allAllowed && (kAllowed.contains(p) || p.size() == 1);
    if (!allAllowed && w.size() > 1) found << w;
  }
  return found;
}

struct TFinding {
  QString where, text, words;
};

class TextWalk {
 public:
  QList<TFinding> Findings;

  void Check(const QString& where, const QString& text) {
    const QStringList words = Foreign(text);
    if (!words.isEmpty()) Findings.append({where, text, words.join(QStringLiteral(", "))});
  }

  void Menu(const QString& where, QMenu* menu) {
    Check(where, menu->title());
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) continue;
      Check(where, a->text());
      if (a->menu()) Menu(where, a->menu());
    }
  }

  void Widget(const QString& where, QWidget* root) {
    if (root->isWindow()) Check(where, root->windowTitle());
    if (auto* bar = qobject_cast<QMainWindow*>(root) ? static_cast<QMainWindow*>(root)->menuBar() : nullptr)
      for (QMenu* m : bar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) Menu(where, m);
    for (QWidget* w : root->findChildren<QWidget*>()) {
      // Other windows (dialogs parented to this one) are walked on their own.
      if (w->window() != root->window() || !w->isVisibleTo(root)) continue;
      const QString at = where + QStringLiteral(" / ") + w->metaObject()->className() +
                         (w->objectName().isEmpty() ? QString() : QStringLiteral(" ") + w->objectName());
      if (auto* l = qobject_cast<QLabel*>(w)) Check(at, l->text());
      if (auto* b = qobject_cast<QAbstractButton*>(w)) Check(at, b->text());
      if (auto* g = qobject_cast<QGroupBox*>(w)) Check(at, g->title());
      if (auto* t = qobject_cast<QTabBar*>(w))
        for (int i = 0; i < t->count(); ++i) Check(at, t->tabText(i));
      if (auto* c = qobject_cast<QComboBox*>(w); c && !c->isEditable())
        for (int i = 0; i < c->count(); ++i) Check(at, c->itemText(i));
      if (auto* e = qobject_cast<QLineEdit*>(w)) Check(at, e->placeholderText());
      if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) Check(at, s->specialValueText());
      if (auto* s = qobject_cast<QSpinBox*>(w)) Check(at, s->prefix() + QLatin1Char(' ') + s->suffix());
      if (auto* v = qobject_cast<QAbstractItemView*>(w)) ItemView(at, v);
      if (auto* bar = qobject_cast<QStatusBar*>(w)) Check(at, bar->currentMessage());
    }
  }

 private:
  void ItemView(const QString& at, QAbstractItemView* view) {
    QAbstractItemModel* model = view->model();
    if (!model) return;
    auto* table = qobject_cast<QTableView*>(view);
    auto* tree = qobject_cast<QTreeView*>(view);
    const bool headerShown =
        (table && table->horizontalHeader()->isVisible()) || (tree && !tree->isHeaderHidden());
    if (headerShown)
      for (int c = 0; c < model->columnCount(); ++c)
        Check(at, model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    // Items a program puts into its own lists and tables are captions; rows
    // of a model (songs, relays) are data.
    if (!qobject_cast<QListWidget*>(view) && !qobject_cast<QTableWidget*>(view) &&
        !qobject_cast<QTreeWidget*>(view))
      return;
    for (int r = 0; r < model->rowCount(); ++r)
      for (int c = 0; c < model->columnCount(); ++c)
        Check(at, model->data(model->index(r, c), Qt::DisplayRole).toString());
  }
};

// Runs `walk` on the modal dialog that `open` shows, then closes it.
void WhileModal(const std::function<void()>& open, const std::function<void(QWidget*)>& walk) {
  bool walked = false;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || walked) return;
    walked = true;
    testenv::PumpFor(100);
    walk(modal);
    modal->close();
  });
  poll.start();
  open();
  ASSERT_TRUE(walked) << "no modal dialog appeared";
}

QString ShotDir() { return qEnvironmentVariable("TAVIREL_SCREENSHOT_DIR"); }

// The window as it shows on the screen when one is there (Xvfb), else the
// widget's own picture.
void Shot(QWidget* w, const QString& name) {
  const QString dir = ShotDir();
  if (dir.isEmpty()) return;
  testenv::PumpFor(50);
  QPixmap picture;
  if (QGuiApplication::platformName() == QStringLiteral("xcb") && w->screen())
    picture = w->screen()->grabWindow(0);
  if (picture.isNull()) picture = w->grab();
  EXPECT_TRUE(picture.save(dir + QLatin1Char('/') + name)) << name.toStdString();
}

std::string Report(const QList<TFinding>& findings) {
  QString out;
  for (const TFinding& f : findings)
    out += QStringLiteral("\n  %1: \"%2\" (%3)").arg(f.where, f.text.left(120), f.words);
  return out.toStdString();
}

class VisibleTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt's own buttons in Japanese, as the program installs them.
    TTavirelApplication::InstallQtTranslations(testenv::WidgetApp());
    form = std::make_unique<TForm1>(testenv::ProgramDir(), std::make_unique<ScriptedDialogs>());
    form->ConfirmClose = false;
    // The directory is asked for relays by the wizard and the congestion
    // dialog: a closed loopback port, never an outside host.
    form->Core.SetSetting(QStringLiteral("ETC/DirectoryHost"),
                          QStringLiteral("127.0.0.1:%1").arg(testenv::FreeLoopbackPort()));
    form->RelayListSource = [](const std::atomic<bool>&) { return std::vector<TWizardRelay>{}; };
    form->show();
    ASSERT_TRUE(testenv::PumpUntil([&] { return form->PagesEmbedded(); }));
    // The client area a 1366x768 screen leaves (40 px panel, 16x38 frame).
    form->resize(1366 - 16, 768 - 40 - 38);
    if (QGuiApplication::platformName() == QStringLiteral("xcb")) form->move(8, 38);
    testenv::PumpFor(50);
  }
  void TearDown() override {
    if (form) form->Shutdown();
  }
  std::unique_ptr<TForm1> form;
  TextWalk walk;
};

}  // namespace

TEST_F(VisibleTexts, EveryPageOfTheMainWindow) {
  for (int page = 0; page < form->AdvPolyList1->count(); ++page) {
    form->AdvPolyList1->setCurrentRow(page);
    testenv::PumpFor(30);
    walk.Widget(QStringLiteral("page %1 %2").arg(page + 1).arg(form->AdvPolyList1->item(page)->text()),
                form.get());
    Shot(form.get(), QStringLiteral("page%1_1366x768.png").arg(page + 1));
  }
  walk.Menu(QStringLiteral("tray"), form->PopupMenu);
  EXPECT_TRUE(walk.Findings.isEmpty()) << Report(walk.Findings);
}

TEST_F(VisibleTexts, EveryDialog) {
  const auto open = [&](const QString& where, QWidget* dialog, const QString& shot = QString()) {
    dialog->show();
    testenv::PumpFor(50);
    walk.Widget(where, dialog);
    if (!shot.isEmpty()) Shot(dialog, shot);
    dialog->hide();
  };
  // From the menus.
  for (const char* item : {"MenuDataFlow", "V1", "MenuHelpEncoder", "MenuGadgetHand"})
    form->menuBar()->findChild<QAction*>(QLatin1String(item))->trigger();
  testenv::PumpFor(50);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != form.get() && w->isVisible() && w->parentWidget() == form.get())
      open(QStringLiteral("menu dialog %1").arg(w->windowTitle()), w);
  open(QStringLiteral("error"), form->ErrorDialog);
  open(QStringLiteral("reconnect"), form->DialogReconnect);
  open(QStringLiteral("hand controller"), form->DialogController);
  open(QStringLiteral("loopback"), form->DialogSelectLoopback);
  {
    TDialogACMMP3 acm(form.get());
    open(QStringLiteral("ACM"), &acm);
  }
  {
    TDialogCustomMetadata custom(form.get());
    open(QStringLiteral("custom metadata"), &custom);
  }
  {
    TFormGenre genre(testenv::ProgramDir() + QStringLiteral("/Genre.ini"), form.get());
    open(QStringLiteral("genre"), &genre);
  }
  {
    TDialogServers servers(*form->Core.Model, form.get());
    open(QStringLiteral("servers"), &servers, QStringLiteral("dialog_servers.png"));
  }

  // The General page's dialogs.
  form->AdvPolyList1->setCurrentRow(0);
  WhileModal([&] { form->FormGeneral->ButtonDetectJam->click(); },
             [&](QWidget* d) {
               auto* jam = qobject_cast<TDialogJam*>(d);
               ASSERT_NE(jam, nullptr);
               ASSERT_TRUE(testenv::PumpUntil([&] { return !jam->Fetching(); }, 15000));
               walk.Widget(QStringLiteral("congestion"), d);
               Shot(d, QStringLiteral("dialog_jam_failed.png"));
             });
  WhileModal([&] { form->FormGeneral->TwitterBtn->click(); },
             [&](QWidget* d) {
               walk.Widget(QStringLiteral("twitter"), d);
               Shot(d, QStringLiteral("twitter_dialog_not_linked.png"));
             });
  form->FormGeneral->BitWizard->click();
  testenv::PumpFor(50);
  if (auto* wizard = form->findChild<TDialogWizard*>()) {
    for (int page = 0; page < wizard->Pages->count(); ++page) {
      wizard->Pages->setCurrentIndex(page);
      testenv::PumpFor(20);
      walk.Widget(QStringLiteral("wizard page %1").arg(page + 1), wizard);
    }
    wizard->close();
  } else {
    ADD_FAILURE() << "the wizard did not open";
  }

  // Offline mode's dialog, over a relay of its own.
  {
    TOfflineRelay relay(0, 0);
    ASSERT_NE(relay.Open(), 0) << relay.Error().toStdString();
    TDialogOffline offline(relay, form.get());
    open(QStringLiteral("offline"), &offline, QStringLiteral("dialog_offline.png"));
  }
  // The message board, on loopback and without its outside services.
  {
    TFormBBSOptions o;
    o.ProgramDir = testenv::ProgramDir();
    o.Port = 0;
    o.Host = QStringLiteral("127.0.0.1");
    o.UPnP = {};
    o.FindAddressOnShow = false;
    o.Show = [](const QString&, const QString&) {};
    o.Ask = [](const QString&) { return false; };
    auto* board = new TFormBBS(o);
    board->resize(1040, 660);
    open(QStringLiteral("board"), board, QStringLiteral("bbs_dj_view_not_initialised.png"));
    delete board;
  }
  EXPECT_TRUE(walk.Findings.isEmpty()) << Report(walk.Findings);
}

// The walk finds what it is for: English that is not in the list.
TEST(VisibleTextsWalk, FindsEnglishThatIsNotTheProgramsOwn) {
  const struct {
    const char* text;
    const char* foreign;
  } cases[] = {
      {"接続エラー: Connection refused", "Connection, refused"},
      {"The remote host closed the connection", "The, remote, host, closed, the, connection"},
      {"MP3 128 kbps / Ogg Vorbis", ""},
      {"<b>Status</b>", ""},
      {"&Queue:", "Queue"},
      {"Icecast 2 (ねとらじ)", ""},
      {"Shift_JIS / UTF-8", ""},
      {"デザイン default.dsn", ""},
      {"Fraunhofer IIS MPEG Audio Layer-3 ACM codec professional に変更", ""},
      {"Fraunhofer codec", "Fraunhofer, codec"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Foreign(QString::fromUtf8(c.text)).join(QStringLiteral(", ")), QString::fromUtf8(c.foreign))
        << c.text;
}
