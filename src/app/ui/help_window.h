#pragma once
// The help pages in a window of the program's own, for when the desktop's
// browser cannot be started (none installed, or the program runs as root,
// where browsers refuse to start). Links within the pages are followed here;
// one leading elsewhere is handed to `openUrl`, as the browser would.

#include <QDialog>
#include <QUrl>
#include <functional>

class QPushButton;
class QTextBrowser;

class THelpWindow : public QDialog {
  Q_OBJECT
 public:
  THelpWindow(const QString& page, std::function<bool(const QUrl&)> openUrl, QWidget* parent = nullptr);

  QTextBrowser* Browser;
  QPushButton* ButtonClose;

 private:
  std::function<bool(const QUrl&)> FOpenUrl;
};
