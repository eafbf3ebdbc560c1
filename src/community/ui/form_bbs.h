#pragma once
// The instant message board window ("インスタント掲示板"): the DJ's view of the
// board (a text browser whose "vosta://" links the window handles) with a
// native post form under it, and the control panel. Creating the window
// starts the board's HTTP server; destroying it saves "bbs.ini", stops the
// server and removes the router's port mapping (waiting for a running address
// look-up to end first). Closing the window destroys it.

#include <QWidget>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "community/bbs_address_finder.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTextBrowser;
class QToolButton;
class QUrl;
class TBBSBoard;
class TBBSServer;

struct TFormBBSOptions {
  QString ProgramDir;
  // Where the designs are read from; empty: ProgramDir.
  QString DataDir;
  // Whether the program may write its files (the settings store's probe).
  bool Writable = false;
  // Looks up the message table's texts by key.
  std::function<QString(const QString&)> Messages;
  int Port = 4998;
  // Listen address; tests use loopback.
  QString Host = QStringLiteral("0.0.0.0");
  TBBSServiceUrls Services;
  // Makes the UPnP client for the router; empty: no port mapping is tried.
  TBBSAddressFinder::TUPnPFactory UPnP = [] { return std::make_unique<TUPnPClass>(); };
  // Plays the new-post sound (a full path); empty: silent.
  std::function<void(const QString& file)> PlaySound;
  // Shows a message (text, caption) and asks a yes/no question; empty: Qt's
  // message boxes. Headless runs and tests pass their own.
  std::function<void(const QString& text, const QString& caption)> Show;
  std::function<bool(const QString& text)> Ask;
  // Runs the address look-up when the window first shows; off in tests that
  // have no echo service.
  bool FindAddressOnShow = true;
};

class TFormBBS : public QWidget {
  Q_OBJECT
 public:
  explicit TFormBBS(TFormBBSOptions options, QWidget* parent = nullptr);
  ~TFormBBS() override;

  TBBSBoard& Board() { return *FBoard; }
  // The port the server actually listens on; 0 when it could not start.
  int ServerPort() const;
  // The address check's answers that are not a message of the table.
  static QString NotReachableText(int port);
  static QString ServiceUnreachableText(const QString& serviceHost);

  // ---- DJ view ----
  QTextBrowser* WebBrowser;
  QLabel* LabelInitHint;  // above the view while the board is not initialised
  QLineEdit *EditMasterName, *EditMasterMail;
  QPlainTextEdit* MemoMasterMessage;
  QPushButton* BitMasterWrite;

  // ---- Control panel ----
  QGroupBox* GroupControl;
  QLineEdit* EditURL;
  QLabel* LabelAddressNote;  // under the URL when the echo service did not answer
  QPushButton* BitAddressCheck;
  QLineEdit* EditTitle;
  QToolButton* SpeedEditTitle;
  QComboBox* ComboDesign;
  QLineEdit* EditNoName;
  QCheckBox *CheckRequireName, *CheckRequireMail, *CheckRequireMsg, *CheckViewID, *CheckNotifySound;
  QLineEdit* EditNotifySound;
  QToolButton* BitNotifySound;
  QPushButton* BitSaveLog;
  QToolButton* SpeedAutoSave;
  QPushButton *BitLoadLog, *BitInit, *BitReload, *BitClose, *Button1;

  // Handlers.
  void BitMasterWriteClick();
  void SpeedEditTitleClick();
  void ComboDesignChange();
  void OptionChange();
  void BitInitClick();
  void BitReloadClick();
  void BitAddressCheckClick();
  void BitNotifySoundClick();
  void BitSaveLogClick();
  void BitLoadLogClick();
  void Button1Click();
  // A link of the DJ view: "vosta://" ones are handled here, others opened outside.
  void WebBrowserAnchorClicked(const QUrl& url);
  // "vosta://write/" with its form data (UTF-8 or Shift_JIS, URL-encoded).
  void VostaWrite(const QByteArray& formData);

  // Rebuilds the DJ view from the log.
  void Rebuild();
  // A listener's post arrived (window's thread).
  void WriteNotify(const QString& line);

 signals:
  // The first-show address look-up has finished (the URL box shows the result).
  void AddressReady();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  void LoadControls();
  QString Text(const char* key) const;
  void ShowMessage(const QString& text, const QString& caption);
  void ShowWarning(const QString& text, const QString& caption);
  bool AskYesNo(const QString& text);
  void AddressFound(std::shared_ptr<TBBSAddress> address);

  TFormBBSOptions FOptions;
  std::unique_ptr<TBBSBoard> FBoard;
  std::unique_ptr<TBBSServer> FServer;
  std::unique_ptr<TUPnPClass> FMapping;
  // Runs `work` on a worker thread and `done` with its result on the window's
  // thread. Workers are joined on destruction (each ends within its network
  // time-outs), so `done` never reaches a destroyed window.
  void RunWorker(std::function<QString()> work, std::function<void(const QString&)> done);
  std::vector<std::thread> FWorkers;
  // A burst of posts rebuilds the view once.
  bool FRebuildPending = false;
  bool FShownOnce = false;
  bool FLoading = false;
};
