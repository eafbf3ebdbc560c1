// The main window's menu and tray items: help, version, encoder engines,
// data-flow diagram, the one-line message, the update check's failure, relief
// mode, and fitting the window onto the screen.
#include <sys/resource.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>

#include "app/ui/dialog_servers.h"
#include <QProgressBar>
#include <QScreen>
#include <QToolButton>
#include <cerrno>
#include <cstring>

#include "app/broadcast_core.h"
#include "app/data_flow_state.h"
#include "app/encoder_engine.h"
#include "app/encoder_engine_report.h"
#include "app/library_versions.h"
#include "app/on_air_control.h"
#include "app/ui/dialog_data_flow.h"
#include "app/ui/form1.h"
#include "app/ui/help_window.h"
#include "app/ui/info_text_dialog.h"
#include "app/update_check.h"
#include "app/window_placement.h"
#include "audio/audio_system.h"
#include "audio/skype_receiver.h"
#include "audio/ui/form_internal.h"
#include "audio/ui/music_gauge.h"
#include "audio/virtual_mix.h"
#include "net/meta_info_composer.h"
#include "net/title_service.h"

namespace {

// The window manager's frame (both sides; title bar and bottom edge) and the
// desktop's panel, assumed when the platform tells nothing (offscreen, before
// the first show).
constexpr QSize kAssumedFrame(16, 38);
// A 1366x768 screen less a 40 px panel and that frame.
constexpr QSize kDefaultClientSize(1366 - 16, 768 - 40 - 38);

}  // namespace

void TForm1::CreateMenuHandlers() {
  // Browsers refuse to run as root (their sandbox needs a user): as root no
  // browser is started and the help shows in the program's own window.
  OpenUrl = [](const QUrl& url) { return geteuid() != 0 && QDesktopServices::openUrl(url); };
  SetProcessPriority = [](int nice) { return setpriority(PRIO_PROCESS, 0, nice) == 0 ? 0 : errno; };
  const auto item = [this](const char* name) { return menuBar()->findChild<QAction*>(QLatin1String(name)); };
  connect(item("MenuHelpHelp"), &QAction::triggered, this, &TForm1::MenuHelpClick);
  connect(item("V1"), &QAction::triggered, this, &TForm1::V1Click);
  connect(item("MenuHelpEncoder"), &QAction::triggered, this, &TForm1::MenuHelpEncoderClick);
  connect(item("MenuDataFlow"), &QAction::triggered, this, &TForm1::MenuDataFlowClick);
  QAction* message = item("MenuGadgetMessage");
  // Its own hot key, wherever the focus is in the program (pages that float included).
  message->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
  message->setShortcutContext(Qt::ApplicationShortcut);
  connect(message, &QAction::triggered, this, &TForm1::MenuGadgetMessageClick);
  // A check asked for from the menu reports its failure; the automatic one stays silent.
  connect(item("MenuHelpUpdate"), &QAction::triggered, this, [this] { FUpdateRequested = true; });
  connect(Core.UpdateChecker, &TUpdateChecker::Found, this, [this] { FUpdateRequested = false; });
  connect(Core.UpdateChecker, &TUpdateChecker::Failed, this, [this](const QString& reason) {
    if (!FUpdateRequested) return;
    FUpdateRequested = false;
    Dialogs().ShowBox(TUpdateChecker::FailureText(reason), QStringLiteral("バージョンアップの確認"),
                      TDialogService::TIcon::Warning);
  });
  connect(OnAir, &TOnAirControl::BroadcastStarted, this,
          [this] { ProgressBar2->setRange(0, ThroughputRange(OnAir->StreamKbps())); });
}

void TForm1::MenuHelpClick() {
  const QString path = QDir(Core.Paths.DataDir).filePath(QStringLiteral("help/index.html"));
  if (!QFileInfo(path).isFile()) {
    Dialogs().ShowBox(
        QStringLiteral("ヘルプファイルが見つかりません。\n%1").arg(QDir::toNativeSeparators(path)),
        QStringLiteral("ヘルプ"), TDialogService::TIcon::Warning);
    return;
  }
  if (OpenUrl(QUrl::fromLocalFile(path))) return;
  auto* window = new THelpWindow(path, OpenUrl, this);
  window->show();
}

void TForm1::V1Click() {
  auto* dialog = new TInfoTextDialog(QStringLiteral("バージョン情報"),
                                     TLibraryVersions::Text(QString::fromLatin1(kProgramVersionText)), this);
  dialog->setObjectName(QStringLiteral("DialogVersion"));
  dialog->show();
}

void TForm1::MenuServersClick() {
  TDialogServers dialog(*Core.Model, this);
  dialog.exec();
}

void TForm1::MenuHelpEncoderClick() {
  const auto engines = TEncoderEngineReport::Collect(Core.Paths.ModuleDir, Core.EncoderModes);
  auto* dialog = new TInfoTextDialog(QStringLiteral("エンコーダエンジンについて"),
                                     TEncoderEngineReport::Text(engines), this);
  dialog->setObjectName(QStringLiteral("DialogEncoderEngines"));
  dialog->show();
}

void TForm1::MenuDataFlowClick() {
  if (!DialogDataFlow) DialogDataFlow = new TDialogDataFlow([this] { return DataFlowState(); }, this);
  DialogDataFlow->show();
  DialogDataFlow->raise();
}

TDataFlowState TForm1::DataFlowState() const {
  TChainControls& c = Audio->Controls();
  const auto level = [](TMusicGauge* g) {
    return g && g->MaxValue() > g->MinValue()
               ? (g->Progress() - g->MinValue()) * 100 / (g->MaxValue() - g->MinValue())
               : -1;
  };
  const auto mute = [](bool muted) { return muted ? QStringLiteral("ミュート") : QStringLiteral("音量 ON"); };
  TDataFlowState s;
  // The capture's status line is empty exactly while a device delivers.
  const bool device = Audio->Recording() != nullptr && Audio->RecordStatus().isEmpty();
  s.Sources << TDataFlowNode{QStringLiteral("ライブ入力"), device && !c.SpeedLiveMute, -1,
                             device ? mute(c.SpeedLiveMute) : QStringLiteral("入力なし")};
  s.Sources << TDataFlowNode{QStringLiteral("内蔵プレーヤー"), c.InternalPlaying && !c.SpeedPlayerMute, -1,
                             c.InternalPlaying ? mute(c.SpeedPlayerMute) : QStringLiteral("停止中")};
  // The call and the virtual mix carry sound only while a call application
  // is connected or the mix is switched on; unmuted alone is not "on".
  const bool call = FormInternal && FormInternal->Skype().CallConnected();
  const bool vmix = FormInternal && FormInternal->VirtualMix().IsOn();
  s.Sources << TDataFlowNode{QStringLiteral("通話音声"), call && !c.SpeedSkypeMute, -1,
                             call ? mute(c.SpeedSkypeMute) : QStringLiteral("通話なし")};
  s.Sources << TDataFlowNode{QStringLiteral("仮想ミックス"), vmix && !c.SpeedVMixMute, -1,
                             vmix ? mute(c.SpeedVMixMute) : QStringLiteral("オフ")};
  s.Effects << TDataFlowNode{QStringLiteral("サブソニック"), c.SpeedSubsonic, -1,
                             QStringLiteral("60 Hz 以下を除去")};
  s.Effects << TDataFlowNode{QStringLiteral("ゲート"), c.CheckGate, -1, QString()};
  s.Effects << TDataFlowNode{QStringLiteral("リミッタ"), c.CheckLimitter, -1, QString()};
  const int left = level(MusicGauge1), right = level(MusicGauge2);
  s.Master = TDataFlowNode{QStringLiteral("マスター"), !c.SpeedMasterMute, std::max(left, right),
                           c.SpeedMasterMute ? QStringLiteral("ミュート") : QStringLiteral("L/R 最大レベル")};
  const bool onAir = OnAir->Connected();
  s.Encoder =
      TDataFlowNode{QStringLiteral("エンコーダ"), onAir, -1,
                    onAir ? QStringLiteral("%1 %2 kbps")
                                .arg(QString::fromLatin1(CurrentModeName(Encoder->CurrentEncode)).mid(2))
                                .arg(OnAir->StreamKbps())
                          : QStringLiteral("停止中")};
  s.Outputs << TDataFlowNode{QStringLiteral("サーバー"), onAir, -1,
                             onAir
                                 ? QStringLiteral("%1:%2").arg(OnAir->Program.Server).arg(OnAir->Program.Port)
                                 : QStringLiteral("未接続")};
  const TStreamChoices choices = FormStream->Choices();
  s.Outputs << TDataFlowNode{
      QStringLiteral("録音 (送信データ)"), onAir && choices.CheckSaveStreamMP3, -1,
      choices.CheckSaveStreamMP3 ? QStringLiteral("保存する") : QStringLiteral("保存しない")};
  s.Outputs << TDataFlowNode{
      QStringLiteral("録音 (WAVE)"), onAir && choices.CheckSaveStreamWave, -1,
      choices.CheckSaveStreamWave ? QStringLiteral("保存する") : QStringLiteral("保存しない")};
  return s;
}

void TForm1::MenuGadgetMessageClick() {
  TTitleService* titles = Core.Titles;
  const auto text =
      Dialogs().InputQuery(QStringLiteral("一言メッセージ"),
                           QStringLiteral("曲名の代わりにリスナーへ送る一言 (手動入力に切り替わります):"),
                           titles->Source() == TMetaSource::Manual ? titles->Title() : QString());
  if (!text) return;
  const QString line = text->simplified();  // one line: no breaks reach the server
  if (line.isEmpty()) return;
  // Manual source, or the next refresh would put the song title back at once.
  titles->SetSource(TMetaSource::Manual);
  titles->SetTitle(line);
  if (OnAir->Connected()) titles->SendMeta();
}

void TForm1::SpeedReliefClick() {
  const bool up = SpeedRelief->isChecked();
  // A program started under `nice` goes back to its own priority, not to 0.
  if (up && !FReliefRaised) {
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, 0);
    FPriorityBefore = errno == 0 ? now : 0;
  }
  const int error = SetProcessPriority(up ? -10 : FPriorityBefore);
  if (up && error != 0) {
    // Raising needs privilege (root, CAP_SYS_NICE, or RLIMIT_NICE in limits.conf): say so, stay as we were.
    SpeedRelief->setChecked(false);
    Dialogs().ShowBox(
        QStringLiteral("リリーフモードに切り替えられませんでした（%1）。\n"
                       "優先度を上げるには、/etc/security/limits.conf で nice の上限を設定するか、"
                       "管理者の権限が必要です。")
            .arg(QString::fromLocal8Bit(std::strerror(error))),
        QStringLiteral("リリーフモード"), TDialogService::TIcon::Warning);
    return;
  }
  FReliefRaised = up;
}

int TForm1::ThroughputRange(int kbps) {
  const int rate = kbps > 0 ? kbps : 128;
  return rate * 1000 / 8 * 2;
}

void TForm1::FitOnScreen() {
  if (isMaximized() || isFullScreen()) return;  // the window manager places those
  QList<QRect> areas;
  for (QScreen* screen : QGuiApplication::screens()) areas << screen->availableGeometry();
  const QRect current = geometry();
  const QRect area = TWindowPlacement::ScreenFor(current, areas);
  if (area.isEmpty()) return;
  QSize frame = frameGeometry().size() - geometry().size();
  if (frame.isEmpty()) frame = kAssumedFrame;
  // Without a remembered place the window takes the default size (centred),
  // which fills a 1366x768 screen: the General page shows whole.
  const QRect r = TWindowPlacement::Clamp(FPlaced ? current : QRect(), area, frame, minimumSizeHint(),
                                          kDefaultClientSize);
  FPlaced = true;
  if (r != current) setGeometry(r);
}
