#pragma once
// The announcement template: "%NAME%" placeholders filled from the programme
// information when a tweet (or Fediverse post) is sent.

#include <QString>

// What the placeholders stand for.
struct TTweetVars {
  QString Title, Genre, Explain, URL;  // the General page's items
  QString PlayURL;                     // the listening address (%PURL%, also %URL%)
  QString Message;                     // Tw_TempMsg (%MESSAGE%)
  QString DetailURL;                   // Tw_TempDURL, the programme page in the Ladio index (%DURL%)
  QString DJ;                          // Tw_TempDJ (%DJ%)
};

namespace twitter_template {

// The preview's message.
inline constexpr char kPreviewMessage[] = "<ここにメッセージが代入されます>";
// A programme page of the Ladio index, as the preview shows %DURL%.
inline constexpr char kSampleDetailURL[] = "http://ladio.example/src/xxxx";

// Every "%[A-Za-z0-9]+%" (name in any letter case) left to right: a known name
// becomes its value, an unknown one disappears. Inserted values are not
// scanned again.
QString BuildTweetBody(const QString& templ, const TTweetVars& vars);

// The preview's values: the given ones, with the sample message, the sample
// programme page and the DJ display.
TTweetVars PreviewVars(TTweetVars vars, const QString& djView);

// True when the template asks for a message (letter case ignored).
bool NeedsMessage(const QString& templ);

// The text of the "変数一覧" box.
QString VariableListText();

}  // namespace twitter_template
