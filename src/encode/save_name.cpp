#include "encode/save_name.h"

QString TSaveName::SafeTitle(const QString& title) {
  static const struct {
    QChar from;
    QChar to;
  } kReplacements[] = {
      {u'\\', u'￥'}, {u'/', u'／'}, {u':', u'：'}, {u'*', u'＊'}, {u'?', u'？'},
      {u'"', u'”'},  {u'<', u'＜'}, {u'>', u'＞'}, {u'|', u'｜'},
  };
  QString safe = title;
  for (const auto& r : kReplacements) safe.replace(r.from, r.to);
  return safe;
}

QString TSaveName::BaseName(const QString& folder, const QString& title, const QDateTime& now) {
  QString base = folder;
  if (!base.endsWith(u'/')) base += u'/';
  const QString stamp = now.toString(QStringLiteral("yyyyMMdd HHmmss"));
  return base + QStringLiteral("%1 (%2)").arg(SafeTitle(title), stamp);
}
