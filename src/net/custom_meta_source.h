#pragma once
// The custom title source: a text fetched from a URL every half minute, the
// contents of a file, or another program's window title. Main thread.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

enum class TCustomMetaKind { Url, File, WindowClass, Disabled };

class TCustomMetaSource : public QObject {
  Q_OBJECT
 public:
  using TCaptionLookup = std::function<std::optional<QString>(const QString& windowClass)>;

  explicit TCustomMetaSource(QObject* parent = nullptr);

  TCustomMetaKind Kind = TCustomMetaKind::Disabled;
  QString Url;
  QString FileName;
  QString WindowClass;

  void SetCaptionLookup(TCaptionLookup lookup) { FCaptionLookup = std::move(lookup); }

  // The title for this tick. `currentText` is what the title box shows now.
  // A URL is fetched when the seconds of `now` are 0 or 30 and no fetch is
  // running; the fetch runs in the background and its text (or, when it
  // failed, the previous fetched text) becomes the title on the next tick.
  QString Title(const QDateTime& now, const QString& currentText);

  bool Fetching() const { return FReply != nullptr; }
  QString GotText() const { return FGotText; }

  // The file's lines, each ending in CR LF; empty when it cannot be read.
  // A file that is not a regular one (a FIFO, a device) is never opened in a
  // way that could block: `*refusal` (may be null) then holds the message.
  static QString FileText(const QString& fileName, QString* refusal = nullptr);

  // Caps on what a title source may hand over: a title is a line or two.
  static constexpr qint64 kMaxUrlBytes = 256 * 1024;
  static constexpr qint64 kMaxFileBytes = 256 * 1024;

 signals:
  void FetchFinished();
  // A source was refused (a reply over its cap, a file that is not a regular
  // file): the message for the status line. Sent when the problem first shows.
  void Problem(const QString& message);

 private:
  void StartFetch();
  void Report(const QString& problem);
  QNetworkAccessManager* FNet;
  QString FLastProblem;
  QNetworkReply* FReply = nullptr;
  QString FGotText;
  bool FFetchDone = false;  // a fetch ended since the last tick
  TCaptionLookup FCaptionLookup;
};
