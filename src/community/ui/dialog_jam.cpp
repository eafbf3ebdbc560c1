/*
 * Builds the relay congestion table and fills it once, on the first show, from a worker thread
 * that fetches the relay list from the directory host. The worker never touches widgets: it posts
 * a queued lambda back to the dialog's thread, which sets the status line, publishes the rows to
 * the model and emits FetchFinished. The destructor raises FCancel and joins, so the worker has
 * ended before the members it reads are destroyed. The auto-input button turns the selected row
 * into a FillServer signal, and refuses rows whose Jam is 0.
 */
#include "community/ui/dialog_jam.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "community/directory_client.h"
#include "community/jam_list_model.h"

TDialogJam::TDialogJam(const QString& directoryHost, QWidget* parent)
    : QDialog(parent), FDirectoryHost(directoryHost), FModel(new TJamListModel(this)) {
  setWindowTitle(QStringLiteral("ねとらじ混雑検出"));
  resize(600, 360);
  auto* layout = new QVBoxLayout(this);
  ListView = new QTableView;
  ListView->setModel(FModel);
  ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView->verticalHeader()->hide();
  ListView->setShowGrid(false);
  ListView->setAlternatingRowColors(true);
  ListView->verticalHeader()->setDefaultSectionSize(ListView->fontMetrics().height() + 6);
  // Pixel widths indexed by column number; the server column is widened again after the rows
  // arrive so that host names fit.
  const int widths[] = {100, 60, 60, 60, 60, 60, 100};
  for (int c = 0; c < TJamListModel::ColumnCount; ++c) ListView->setColumnWidth(c, widths[c]);
  ListView->horizontalHeader()->setStretchLastSection(true);
  // Filtering the viewport lets eventFilter repaint the list whenever the mouse enters or leaves
  // it.
  ListView->viewport()->installEventFilter(this);
  layout->addWidget(ListView, 1);
  LabelStatus = new QLabel;
  LabelStatus->setWordWrap(true);
  layout->addWidget(LabelStatus);

  auto* bar = new QHBoxLayout;
  BitAutoInput = new QPushButton(QStringLiteral("選択項目を自動入力"));
  BitOK = new QPushButton(QStringLiteral("OK"));
  BitOK->setDefault(true);
  bar->addStretch(1);
  bar->addWidget(BitAutoInput);
  bar->addWidget(BitOK);
  layout->addLayout(bar);
  connect(BitAutoInput, &QPushButton::clicked, this, &TDialogJam::BitAutoInputClick);
  connect(BitOK, &QPushButton::clicked, this, &QDialog::accept);
}

TDialogJam::~TDialogJam() {
  // The worker holds no pointer it may use after this: it looks at FCancel
  // while it waits, and its result is posted to this object, whose pending
  // events go with it.
  FCancel = true;
  if (FWorker.joinable()) FWorker.join();
}

void TDialogJam::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // FStarted makes a later show, after a hide, start no second fetch; assigning a new thread to
  // FWorker while it is still joinable would call std::terminate.
  if (!FStarted) StartFetch();
}

bool TDialogJam::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListView->viewport() && (event->type() == QEvent::Enter || event->type() == QEvent::Leave))
    ListView->viewport()->update();
  return QDialog::eventFilter(watched, event);
}

void TDialogJam::StartFetch() {
  FStarted = true;
  FFetching = true;
  FModel->Clear();
  LabelStatus->setText(QStringLiteral("中継サーバーの一覧を取得しています…"));
  // The host is captured by value, so the worker reads no QString member of the dialog; &FCancel
  // is handed to the fetch so that it can stop waiting when the dialog is destroyed.
  FWorker = std::thread([this, host = FDirectoryHost] {
    std::optional<QList<TJamObject>> rows;
    try {
      rows = TDirectoryClient(host).FetchRelays(&FCancel);
    } catch (...) {
      // A fetch that failed leaves the list empty, as a refused one does.
    }
    // After cancellation nothing is posted, because the dialog is being destroyed.
    if (FCancel.load()) return;
    // Qt::QueuedConnection runs the lambda on the dialog's thread, where widgets and the model may
    // be touched. `fetched` records whether any list arrived, even an empty one, and StatusText
    // tells that apart from a failure.
    QMetaObject::invokeMethod(
        this,
        [this, fetched = rows.has_value(), rows = rows.value_or(QList<TJamObject>())]() mutable {
          FFetching = false;
          LabelStatus->setText(StatusText(fetched, rows.size(), FDirectoryHost));
          FModel->Publish(std::move(rows));
          // Host names run longer than the column's 100 px: widen it rather than cut them.
          ListView->resizeColumnToContents(TJamListModel::ColServer);
          // resizeColumnToContents may shrink the column below its first 100 px, and std::max
          // restores that floor: contents of 80 px give 100, and contents of 140 px stay 140.
          ListView->setColumnWidth(TJamListModel::ColServer,
                                   std::max(100, ListView->columnWidth(TJamListModel::ColServer)));
          ListView->viewport()->update();
          emit FetchFinished();
        },
        Qt::QueuedConnection);
  });
}

// Three cases: no list gives the failure text naming the host, an empty list says that no relays
// exist now, and otherwise the count is shown, so 5 relays give "中継サーバー 5 台".
QString TDialogJam::StatusText(bool fetched, qsizetype relays, const QString& host) {
  if (!fetched)
    return QStringLiteral(
               "中継サーバーの一覧を取得できませんでした（%1）。インターネットへの接続を確認してから、"
               "このウィンドウを開き直してください。")
        .arg(host);
  if (relays == 0) return QStringLiteral("ねとらじの中継サーバーは今ありません。");
  return QStringLiteral("中継サーバー %1 台").arg(relays);
}

// The key is plain Latin-1 text. When set, MessageText replaces the lookup and ShowMessage
// replaces the message box.
void TDialogJam::Message(const char* key) {
  const QString k = QString::fromLatin1(key);
  const QString text = MessageText ? MessageText(k) : k;
  if (ShowMessage)
    ShowMessage(text);
  else
    QMessageBox::information(this, windowTitle(), text);
}

void TDialogJam::BitAutoInputClick() {
  const QModelIndexList rows = ListView->selectionModel()->selectedRows();
  if (rows.isEmpty()) return;
  // value() rather than [] returns a default-constructed object when the row lies past the end of
  // the list, instead of reading out of range.
  const TJamObject relay = FModel->JamList().value(rows.first().row());
  // A Jam of 0 marks a relay that is not offered, so its server and port are not taken.
  if (relay.Jam == 0) {
    Message("MSG_INPUTNG");
    return;
  }
  emit FillServer(relay.Server, relay.Port);
  Message("MSG_INPUTOK");
}
