/*
 * Fills announcement templates and lists their placeholders. BuildTweetBody walks the template's
 * "%NAME%" matches once, copying the text between them and asking ValueOf for each upper-cased
 * name. VariableListText lists kPlaceholders in table order for the user.
 */
#include "community/twitter_template.h"

#include <QRegularExpression>

namespace twitter_template {
namespace {

struct TPlaceholder {
  const char* Name;
  const char* Caption;  // in the variable list
};

// In the order of the variable list.
constexpr TPlaceholder kPlaceholders[] = {
    {"%TITLE%", "タイトル"}, {"%GENRE%", "ジャンル"}, {"%DESC%", "番組説明"}, {"%RURL%", "関連URL"},
    {"%PURL%", "再生URL"},   {"%DURL%", "詳細URL"},   {"%DJ%", "DJ名"},        {"%MESSAGE%", "メッセージ"},
};

// Expects the name already upper-cased and with its percent signs; an unknown name gives an empty
// string, so it vanishes from the output.
QString ValueOf(const QString& upperName, const TTweetVars& v) {
  if (upperName == QLatin1String("%TITLE%")) return v.Title;
  if (upperName == QLatin1String("%GENRE%")) return v.Genre;
  if (upperName == QLatin1String("%DESC%")) return v.Explain;
  if (upperName == QLatin1String("%RURL%")) return v.URL;
  // "%URL%" was the listening address in templates written before "%PURL%"
  // existed; such templates keep announcing it.
  if (upperName == QLatin1String("%PURL%") || upperName == QLatin1String("%URL%")) return v.PlayURL;
  if (upperName == QLatin1String("%MESSAGE%")) return v.Message;
  if (upperName == QLatin1String("%DURL%")) return v.DetailURL;
  if (upperName == QLatin1String("%DJ%")) return v.DJ;
  return QString();
}

}  // namespace

QString BuildTweetBody(const QString& templ, const TTweetVars& vars) {
  // A name cannot contain "%", so "%TITLE%%DJ%" yields two matches, not one spanning both.
  static const QRegularExpression kPattern(QStringLiteral("(%[A-Za-z0-9]+%)"));
  QString out;
  qsizetype last = 0;
  auto it = kPattern.globalMatch(templ);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    out += QStringView(templ).mid(last, m.capturedStart() - last);
    // Upper-casing makes "%title%" and "%Title%" find the same value.
    out += ValueOf(m.captured(1).toUpper(), vars);
    last = m.capturedEnd();
  }
  // Appends the tail after the last match, or the whole template when nothing matched.
  out += QStringView(templ).mid(last);
  return out;
}

TTweetVars PreviewVars(TTweetVars vars, const QString& djView) {
  vars.Message = QString::fromUtf8(kPreviewMessage);
  vars.DetailURL = QString::fromLatin1(kSampleDetailURL);
  vars.DJ = djView;
  return vars;
}

bool NeedsMessage(const QString& templ) { return templ.contains(QLatin1String("%MESSAGE%"), Qt::CaseInsensitive); }

QString VariableListText() {
  QString text = QStringLiteral("◇テンプレートに使用できる変数\n");
  for (const TPlaceholder& p : kPlaceholders)
    text += QStringLiteral("　") + QString::fromUtf8(p.Caption) + QLatin1Char('\t') + QLatin1String(p.Name) +
            QLatin1Char('\n');
  return text;
}

}  // namespace twitter_template
