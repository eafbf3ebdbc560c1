#include "app/server_answer.h"

#include <algorithm>

namespace {

// One line of `bytes` from `from`: its text without the line end, and where
// the next line starts; nullopt-like (next < 0) when the line has not ended.
struct TLine {
  QByteArray text;
  qsizetype next = -1;
};

TLine LineAt(const QByteArray& bytes, qsizetype from) {
  TLine line;
  const qsizetype nl = bytes.indexOf('\n', from);
  if (nl < 0) {
    line.text = bytes.mid(from);
    return line;
  }
  line.text = bytes.mid(from, nl - from);
  if (line.text.endsWith('\r')) line.text.chop(1);
  line.next = nl + 1;
  return line;
}

// Could `start` be the beginning of an HTTP or ICE status line?
bool MayBeStatusLine(const QByteArray& start) {
  for (const QByteArray& protocol : {QByteArray("HTTP/"), QByteArray("ICE/")}) {
    const qsizetype n = std::min(start.size(), protocol.size());
    if (start.left(n).compare(protocol.left(n), Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

// "HTTP/1.0 401 Authentication Required": the code and the reason, or false.
bool ParseStatusLine(const QByteArray& line, int* status, QByteArray* reason) {
  if (!(line.startsWith("HTTP/") || line.startsWith("ICE/") || line.startsWith("http/") ||
        line.startsWith("ice/")))
    return false;
  const qsizetype space = line.indexOf(' ');
  if (space < 0 || line.size() < space + 4) return false;
  const QByteArray code = line.mid(space + 1, 3);
  if (!std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  if (line.size() > space + 4 && line[space + 4] != ' ') return false;
  *status = code.toInt();
  *reason = line.mid(space + 5);
  return *status >= 100;
}

bool HasControlBytes(const QByteArray& line) {
  return std::any_of(line.begin(), line.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b < 0x20 && b != '\t') || b == 0x7F;
  });
}

// Words of an answer to a PUT that say the server does not know the method.
bool SaysMethodUnknown(const QByteArray& text) {
  const QByteArray lower = text.toLower();
  for (const char* words : {"method", "unknown request", "not implemented", "unsupported request"})
    if (lower.contains(words)) return true;
  return false;
}

// The Content-Length of a head (lines from `from` to the empty line), -1 when none.
qsizetype ContentLength(const QByteArray& received, qsizetype from) {
  for (qsizetype next = from; next >= 0;) {
    const TLine header = LineAt(received, next);
    if (header.next < 0 || header.text.isEmpty()) break;
    if (header.text.toLower().startsWith("content-length:")) {
      bool ok = false;
      const qsizetype length = header.text.mid(15).trimmed().toLongLong(&ok);
      return ok && length >= 0 ? length : -1;
    }
    next = header.next;
  }
  return -1;
}

QString Said(const QString& words) {
  return words.isEmpty() ? QString() : QStringLiteral("（サーバーの応答: %1）").arg(words);
}

}  // namespace

QString TServerAnswer::CleanWords(const QByteArray& text) {
  QString words = QString::fromUtf8(text.left(kWordsLimit * 4));
  words.removeIf([](QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u < 0xA0) || c.category() == QChar::Other_Format;
  });
  words = words.trimmed();
  if (words.size() > kWordsLimit) {
    words.truncate(kWordsLimit);
    // Never leave half of a surrogate pair at the end.
    if (words.back().isHighSurrogate()) words.chop(1);
  }
  return words;
}

TServerAnswer TServerAnswer::Judge(TProtocol protocol, const QByteArray& received, bool closed) {
  switch (protocol) {
    case TProtocol::Shoutcast:
      return JudgeShoutcast(received, closed);
    case TProtocol::IcecastPut:
      return JudgeIcecast(received, closed, true);
    case TProtocol::Icecast:
      break;
  }
  return JudgeIcecast(received, closed, false);
}

TServerAnswer TServerAnswer::JudgeBadRequest(TServerAnswer a, const QByteArray& received, qsizetype headEnd,
                                             bool closed) {
  const QByteArray body = received.mid(headEnd);
  if (SaysMethodUnknown(body)) {
    a.Verdict = TVerdict::MethodUnknown;
    return a;
  }
  const qsizetype length = ContentLength(received, LineAt(received, 0).next);
  if (closed || received.size() >= kHeadLimit || (length >= 0 && body.size() >= length)) {
    a.Verdict = TVerdict::Refused;
    return a;
  }
  return TServerAnswer();  // Incomplete: its words may still come
}

TServerAnswer TServerAnswer::JudgeIcecast(const QByteArray& received, bool closed, bool put) {
  TServerAnswer a;
  qsizetype pos = 0;
  for (;;) {
    const TLine status = LineAt(received, pos);
    if (status.next > kHeadLimit) {
      a.Verdict = TVerdict::Garbage;
      a.Words = CleanWords(status.text);
      return a;
    }
    if (status.next < 0) {
      if (!MayBeStatusLine(status.text) || received.size() >= kHeadLimit) {
        a.Verdict = TVerdict::Garbage;
        a.Words = CleanWords(status.text);
        return a;
      }
      if (!closed || received.isEmpty()) return a;  // Incomplete (or nothing at all)
    }
    QByteArray reason;
    if (!ParseStatusLine(status.text, &a.Status, &reason)) {
      a.Verdict = TVerdict::Garbage;
      a.Words = CleanWords(status.text);
      return a;
    }
    a.Words = CleanWords(reason);
    const bool interim = a.Status < 200;
    const bool success = a.Status < 300 && !interim;
    const bool badPut = put && a.Status == 400;
    if (put && (a.Status == 405 || a.Status == 501 || (badPut && SaysMethodUnknown(reason)))) {
      a.Verdict = TVerdict::MethodUnknown;
      return a;
    }
    // A refusal is plain from its status line; the rest of its head does not
    // matter (a 400 to a PUT is read on: its body may say why).
    if (!success && !interim && !badPut) {
      a.Verdict = TVerdict::Refused;
      return a;
    }
    // Success (or an interim 1xx) counts once the whole head has arrived.
    qsizetype next = status.next;
    while (next >= 0) {
      const TLine header = LineAt(received, next);
      if (header.next >= 0 && header.text.isEmpty()) break;
      next = header.next;
    }
    if (next < 0) {
      if (received.size() >= kHeadLimit || closed) {
        a.Verdict = badPut ? TVerdict::Refused : TVerdict::Garbage;
        return a;
      }
      a.Status = 0;
      a.Words.clear();
      return a;  // Incomplete
    }
    const qsizetype headEnd = LineAt(received, next).next;
    if (headEnd > kHeadLimit) {
      a.Verdict = badPut ? TVerdict::Refused : TVerdict::Garbage;
      return a;
    }
    if (badPut) return JudgeBadRequest(a, received, headEnd, closed);
    if (success || (put && headEnd == received.size())) {
      // To a PUT, an interim answer with nothing after it is the go-ahead
      // (Icecast 2.4 sends no other); a final status that came with it decides instead.
      a.Verdict = TVerdict::Accepted;
      a.Consumed = headEnd;
      return a;
    }
    // "100 Continue" and its kind: the real answer follows.
    pos = headEnd;
    a = TServerAnswer();
  }
}

TServerAnswer TServerAnswer::JudgeShoutcast(const QByteArray& received, bool closed) {
  TServerAnswer a;
  const TLine line = LineAt(received, 0);
  if (line.next < 0 || line.next > kHeadLimit) {
    if (received.size() >= kHeadLimit) {
      a.Verdict = TVerdict::Garbage;
      a.Words = CleanWords(line.text);
      return a;
    }
    if (!closed || received.isEmpty()) return a;  // Incomplete
  }
  a.Words = CleanWords(line.text);
  if (line.text.startsWith("OK2")) {
    a.Verdict = TVerdict::Accepted;
    a.Consumed = line.next < 0 ? received.size() : line.next;
    return a;
  }
  a.Verdict = HasControlBytes(line.text) || a.Words.isEmpty() ? TVerdict::Garbage : TVerdict::Refused;
  return a;
}

QString TServerAnswer::Message() const {
  switch (Verdict) {
    case TVerdict::Accepted:
      return QString();
    case TVerdict::Incomplete:
      return QStringLiteral("サーバーの応答が途中で終わりました。");
    case TVerdict::Garbage:
      return QStringLiteral("サーバーの応答を理解できませんでした。サーバーの種類とポート番号を確認してください")
             + Said(Words) + QStringLiteral("。");
    case TVerdict::MethodUnknown:
      return QStringLiteral("サーバーが PUT による放送の送信に対応していません") +
             Said(QStringLiteral("%1 %2").arg(Status).arg(Words).trimmed()) + QStringLiteral("。");
    case TVerdict::Refused:
      break;
  }
  if (Status == 0) {  // SHOUTcast: one line of text
    if (Words.contains(QLatin1String("password"), Qt::CaseInsensitive))
      return QStringLiteral("サーバーがパスワードを受け付けませんでした。パスワードを確認してください") + Said(Words) +
             QStringLiteral("。");
    return QStringLiteral("サーバーが放送を受け付けませんでした") + Said(Words) + QStringLiteral("。");
  }
  const QString said = Said(QStringLiteral("%1 %2").arg(Status).arg(Words).trimmed());
  switch (Status) {
    case 401:
      return QStringLiteral("サーバーがパスワードを受け付けませんでした。パスワードを確認してください") + said +
             QStringLiteral("。");
    case 403:
      return QStringLiteral("サーバーがマウントポイントを受け付けませんでした。使用中か、許可されていないマウントポイントです") +
             said + QStringLiteral("。");
    case 404:
      return QStringLiteral("サーバーにマウントポイントが見つかりませんでした") + said + QStringLiteral("。");
    default:
      return QStringLiteral("サーバーが放送を受け付けませんでした") + said + QStringLiteral("。");
  }
}
