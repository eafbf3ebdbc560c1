/*
 * Builds a help dialog that deletes itself on close: a text browser opens the given local page and
 * follows links itself, and a default close button accepts the dialog.
 */
#include "app/ui/help_window.h"

#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

THelpWindow::THelpWindow(const QString& page, std::function<bool(const QUrl&)> openUrl, QWidget* parent)
    : QDialog(parent), FOpenUrl(std::move(openUrl)) {
  setObjectName(QStringLiteral("WindowHelp"));
  setWindowTitle(QStringLiteral("ヘルプ"));
  setAttribute(Qt::WA_DeleteOnClose);
  Browser = new QTextBrowser(this);
  // Link clicks reach the handler below instead of being followed automatically, so links leading
  // elsewhere can go to FOpenUrl.
  Browser->setOpenLinks(false);
  Browser->setSource(QUrl::fromLocalFile(page));
  connect(Browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
    if (link.isLocalFile() || link.isRelative() || link.scheme().isEmpty()) Browser->setSource(link);
    else if (FOpenUrl) FOpenUrl(link);
  });
  ButtonClose = new QPushButton(QStringLiteral("閉じる"), this);
  ButtonClose->setDefault(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Browser);
  layout->addWidget(ButtonClose, 0, Qt::AlignRight);
  connect(ButtonClose, &QPushButton::clicked, this, &QDialog::accept);
  resize(760, 600);
}
