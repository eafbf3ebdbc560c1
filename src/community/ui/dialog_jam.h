#pragma once
// The congestion dialog ("ねとらじ混雑検出"): the Ladio relays with their load,
// fetched from the directory on a worker when the dialog is shown. The chosen
// relay can be taken into the General page ("選択項目を自動入力"), unless its
// congestion figure is 0 (a relay that is not offered). The General page
// creates it for each press of its button and shows it modally.

#include <QDialog>
#include <atomic>
#include <functional>
#include <thread>

#include "community/jam_object.h"

class QLabel;
class QPushButton;
class QTableView;
class TJamListModel;

class TDialogJam : public QDialog {
  Q_OBJECT
 public:
  TDialogJam(const QString& directoryHost, QWidget* parent = nullptr);
  ~TDialogJam() override;

  // Texts by message key (MSG_INPUTOK, MSG_INPUTNG); shows the key itself when unset.
  std::function<QString(const QString& key)> MessageText;
  // Shows a message; a message box unless replaced (tests, headless runs).
  std::function<void(const QString& text)> ShowMessage;

  QTableView* ListView;
  QPushButton* BitAutoInput;
  QPushButton* BitOK;
  // Under the list: fetching, how many relays, or that the fetch failed.
  QLabel* LabelStatus;
  static QString StatusText(bool fetched, qsizetype relays, const QString& host);
  TJamListModel* Model() const { return FModel; }
  bool Fetching() const { return FFetching; }

  // "選択項目を自動入力".
  void BitAutoInputClick();

 signals:
  // Take this relay into the General page's server and port fields.
  void FillServer(const QString& server, int port);
  // The fetch ended (rows published, or none after a failure).
  void FetchFinished();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void StartFetch();
  void Message(const char* key);
  QString FDirectoryHost;
  TJamListModel* FModel;
  std::thread FWorker;
  std::atomic<bool> FCancel{false};
  bool FFetching = false;
  bool FStarted = false;
};
