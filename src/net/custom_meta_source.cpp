/*
 * Produces the title text from the source chosen by Kind: a URL fetched in the background, a text
 * file read on every call, a window caption through FCaptionLookup, or nothing. Title is called
 * repeatedly. For a URL it starts a fetch when the clock's second is a multiple of 30, returns the
 * fetched text once on the first call after the fetch finishes, and otherwise returns the caller's
 * current text. Problems are emitted only when they differ from the one reported last.
 */
#include "net/custom_meta_source.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>

#include "net/capped_reply.h"
#include "platform/regular_file.h"
#include "platform/sjis_text.h"

namespace {

// Text of unknown origin: a declared charset or a byte order mark decides,
// then valid UTF-8, and otherwise the Japanese ANSI code page.
QString DecodeText(const QByteArray& bytes, const QByteArray& declaredCharset = {}) {
  // A declared charset wins when Qt knows its name; an unknown name falls through to the
  // byte-based checks.
  if (!declaredCharset.isEmpty()) {
    QStringDecoder byName(declaredCharset.constData());
    if (byName.isValid()) return byName.decode(bytes);
  }
  if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
    return sjis::DecodeWithBom(bytes);
  QStringDecoder utf8(QStringConverter::Utf8);
  const QString asUtf8 = utf8.decode(bytes);
  // Bytes are taken as UTF-8 only if they decode with no error at all.
  if (!utf8.hasError()) return asUtf8;
  return sjis::Decode(bytes);
}

}  // namespace

TCustomMetaSource::TCustomMetaSource(QObject* parent) : QObject(parent), FNet(new QNetworkAccessManager(this)) {}

QString TCustomMetaSource::Title(const QDateTime& now, const QString& currentText) {
  switch (Kind) {
    case TCustomMetaKind::Url:
      if (FFetchDone) {
        FFetchDone = false;
        return FGotText;
      }
      if (now.time().second() % 30 == 0 && !Fetching()) StartFetch();
      return currentText;
    case TCustomMetaKind::File: {
      QString refusal;
      const QString text = FileText(FileName, &refusal);
      Report(refusal);
      return text;
    }
    case TCustomMetaKind::WindowClass:
      if (FCaptionLookup) return FCaptionLookup(WindowClass).value_or(QString());
      return QString();
    case TCustomMetaKind::Disabled:
      return QString();
  }
  return QString();
}

void TCustomMetaSource::Report(const QString& problem) {
  // An empty problem clears the last one without emitting, so a refusal that goes away and comes
  // back is reported again.
  if (problem == FLastProblem) return;
  FLastProblem = problem;
  if (!problem.isEmpty()) emit Problem(problem);
}

QString TCustomMetaSource::FileText(const QString& fileName, QString* refusal) {
  QByteArray bytes;
  const QString refused = regular_file::ReadCapped(fileName, kMaxFileBytes, &bytes);
  if (refusal) *refusal = refused;
  const QString text = DecodeText(bytes);
  if (text.isEmpty()) return QString();
  QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
  // Every kept line then ends in CR LF, so "a\nb\n" gives "a\r\nb\r\n" and "a\nb" gives the same.
  if (lines.last().isEmpty()) lines.removeLast();  // a final line break ends the last line
  QString out;
  for (const QString& line : lines) out += line + QStringLiteral("\r\n");
  return out;
}

void TCustomMetaSource::StartFetch() {
  const QUrl url(Url.trimmed());
  if (!url.isValid() || url.scheme().isEmpty()) {
    FFetchDone = true;  // nothing to fetch: the previous text stays
    return;
  }
  QNetworkRequest request(url);
  request.setRawHeader("Accept", "text/html, */*");
  request.setRawHeader("User-Agent", "Mozilla/3.0 (compatible; Indy Library)");
  request.setTransferTimeout(10000);
  FReply = FNet->get(request);
  auto* capped = new TCappedReply(FReply, kMaxUrlBytes);
  connect(FReply, &QNetworkReply::finished, this, [this, reply = FReply, capped]() {
    reply->deleteLater();
    // A reply that is no longer the current FReply is only deleted; its result is not used.
    if (reply != FReply) return;
    FReply = nullptr;
    // An empty report here, for a reply that fit under the cap, clears an earlier size message.
    Report(capped->Exceeded() ? TCappedReply::TooLargeText(QStringLiteral("タイトル URL"), kMaxUrlBytes)
                              : QString());
    // On an error or an oversized reply, FGotText keeps its earlier value, which the next Title
    // returns because FFetchDone is still set.
    if (!capped->Exceeded() && reply->error() == QNetworkReply::NoError) {
      QByteArray charset;
      const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
      // Takes the charset name from the Content-Type header, with or without quotes, for example
      // Shift_JIS from "text/html; charset=Shift_JIS".
      const auto match = QRegularExpression(QStringLiteral("charset=\"?([A-Za-z0-9_.:-]+)")).match(type);
      if (match.hasMatch()) charset = match.captured(1).toLatin1();
      FGotText = DecodeText(capped->Body(), charset);
    }
    FFetchDone = true;
    emit FetchFinished();
  });
}
