#pragma once
// The "Twitter連携" dialog: the announcement options and template (with a
// live preview, placeholder buttons and the variable list), the Fediverse
// target, and the account link by PIN: the authorisation page opens in the
// desktop's browser and the user types the PIN shown there.
//
// The General page copies its state in, shows the dialog modally, and reads
// Outcome(): on Closed it copies the state and options back, on
// DeleteSession it forgets the stored link (the options stay).

#include <QDateTime>
#include <QDialog>
#include <QUrl>
#include <functional>
#include <memory>

#include "community/announce_sender.h"
#include "community/fediverse_settings.h"
#include "community/twitter_config.h"
#include "community/twitter_link_state.h"
#include "community/twitter_template.h"
#include "general/tw_options.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTableWidget;
class TwitterCli;

class TDialogTwitter : public QDialog {
  Q_OBJECT
 public:
  enum class TOutcome { Cancelled, Closed, DeleteSession };

  // `messageText` looks up MSG_ keys; `previewVars` gives the General page's
  // current values and `djView` its DJ display (for the preview).
  TDialogTwitter(const TTwitterConfig& config, std::function<QString(const QString&)> messageText,
                 std::function<TTweetVars()> previewVars, std::function<QString()> djView,
                 QWidget* parent = nullptr);
  ~TDialogTwitter() override;

  void SetState(const TTwitterLinkState& state, const TTwOptions& options, const TFediverseSettings& fediverse);
  TTwitterLinkState State() const { return FState; }
  // The option controls as they stand (also written into the copy on closing).
  TTwOptions Options() const;
  TFediverseSettings Fediverse() const;
  TOutcome Outcome() const { return FOutcome; }

  // Opens the authorisation page; the desktop's browser by default.
  std::function<bool(const QUrl&)> OpenUrl;
  // Shows a message box (caption, text); QMessageBox by default.
  std::function<void(const QString&, const QString&)> ShowInfo;
  // The current time (login time, test tweet stamp).
  std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

  // Handlers.
  void EditTemplateChange();
  void LabelTemplateClick();
  void PlaceholderClick(const QString& placeholder);
  void ButtonLoginClick();
  void ButtonPinLoginClick();
  void ButtonBackClick();
  void ButtonTestTweetClick();
  void ButtonTestFediverseClick();
  void ButtonCloseClick();
  void ButtonDeleteSessionClick();

  // Views of the stack: the settings, the PIN entry, the wait for the token.
  enum TView { vMain, vPin, vWaiting };
  int View() const;

  QLabel* LabelBanner;
  QCheckBox* CheckAutoTweet;
  QCheckBox* CheckConfirm;
  QRadioButton* RadioLadioListed;
  QRadioButton* RadioLadioAtOnce;
  QSpinBox* SpinDelay;
  QLabel* LabelTemplate;
  QLineEdit* EditTemplate;
  QPlainTextEdit* MemoPreview;
  QTableWidget* GridSession;
  QPushButton* ButtonLogin;
  QPushButton* ButtonTestTweet;
  QCheckBox* CheckFediverse;
  QLineEdit* EditFediServer;
  QLineEdit* EditFediToken;
  QPushButton* ButtonTestFediverse;
  QLabel* LabelPinUrl;
  QLineEdit* EditPin;
  QPushButton* ButtonPinLogin;
  QPushButton* ButtonBack;
  QLabel* LabelStatus;
  // Under the buttons: why they are disabled (hidden while they are usable).
  QLabel* LabelSessionWhy;
  QLabel* LabelFediverseWhy;
  QPushButton* ButtonClose;
  QPushButton* ButtonDeleteSession;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* BuildMainView();
  QWidget* BuildPinView();
  void RefreshSession();
  void UpdateButtons();
  void OnRequestTokenDone();
  void OnAccessTokenDone();
  void SetView(TView view);
  QString MessageText(const char* key) const;

  TTwitterConfig FConfig;
  std::function<QString(const QString&)> FMessageText;
  std::function<TTweetVars()> FPreviewVars;
  std::function<QString()> FDJView;
  TTwitterLinkState FState;
  TTwOptions FOptions;
  TFediverseSettings FFediverse;
  TOutcome FOutcome = TOutcome::Cancelled;
  std::unique_ptr<TwitterCli> FCli;
  TAnnounceSender FTestSender;
  QStackedWidget* FViews;
};
