#include "encode/save_name.h"

#include <QFileInfo>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace {

// The longest front part of `text` of at most `maxBytes` UTF-8 bytes that
// ends between two characters as the user sees them (a base letter keeps its
// accents, an emoji its modifiers).
QString CutToBytes(const QString& text, int maxBytes) {
  if (text.toUtf8().size() <= maxBytes) return text;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype fits = 0;
  int bytes = 0;
  qsizetype from = 0;
  for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
    bytes += static_cast<int>(QStringView(text).mid(from, at - from).toUtf8().size());
    if (bytes > maxBytes) break;
    fits = from = at;
  }
  return text.left(fits);
}

}  // namespace

QString TSaveName::SafeTitle(const QString& title) {
  static const struct {
    QChar from;
    QChar to;
  } kReplacements[] = {
      {u'\\', u'￥'}, {u'/', u'／'}, {u':', u'：'}, {u'*', u'＊'}, {u'?', u'？'},
      {u'"', u'”'},  {u'<', u'＜'}, {u'>', u'＞'}, {u'|', u'｜'},
  };
  QString safe;
  safe.reserve(title.size());
  for (qsizetype i = 0; i < title.size(); ++i) {
    const QChar c = title.at(i);
    if (c.isHighSurrogate() && i + 1 < title.size() && title.at(i + 1).isLowSurrogate()) {
      safe += c;
      safe += title.at(++i);
      continue;
    }
    // NUL ends a name in the system's calls; control characters (line breaks,
    // escapes) have no place in one; a lone surrogate half is no character.
    if (c.isSurrogate() || c.category() == QChar::Other_Control) continue;
    safe += c;
  }
  for (const auto& r : kReplacements) safe.replace(r.from, r.to);
  // A name starting with "." is hidden: the recording would seem lost.
  for (qsizetype i = 0; i < safe.size() && safe.at(i) == u'.'; ++i) safe[i] = u'．';
  return safe;
}

QString TSaveName::BaseName(const QString& folder, const QString& title, const QDateTime& now, int serial) {
  QString base = folder;
  if (!base.endsWith(u'/')) base += u'/';
  QString time = now.toString(QStringLiteral("yyyyMMdd HHmmss"));
  if (serial > 1) time += QStringLiteral("-%1").arg(serial);
  const QString stamp = QStringLiteral(" (%1)").arg(time);
  const int room = kNameMaxBytes - kExtensionBytes - static_cast<int>(stamp.toUtf8().size());
  return base + CutToBytes(SafeTitle(title), room) + stamp;
}

QString TSaveName::FreeBaseName(const QString& folder, const QString& title, const QDateTime& now,
                                const QStringList& extensions) {
  for (int serial = 1;; ++serial) {
    const QString base = BaseName(folder, title, now, serial);
    const bool taken = std::any_of(extensions.begin(), extensions.end(),
                                   [&](const QString& ext) { return QFileInfo::exists(base + ext); });
    if (!taken) return base;
  }
}
