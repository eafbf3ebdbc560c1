#include "app/start_input_check.h"

bool TStartInputCheck::HasBlankOrControl(const QString& text) {
  for (const QChar c : text) {
    if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
      return true;
  }
  return false;
}

std::optional<QChar> TStartInputCheck::UnfitForPath(const QString& mount) {
  // "?" and "#" would end the path (Icecast takes the mount cut there, and
  // every title update names a mount that does not exist); "%" would be read
  // as an escape; the rest are never allowed in a request path.
  static const QString kUnfit = QStringLiteral("?#%\"<>\\^`{|}");
  for (const QChar c : mount)
    if (kUnfit.contains(c)) return c;
  return std::nullopt;
}

TStartInputCheck::TResult TStartInputCheck::Check(const TProgramInfo& program) {
  if (!program.OfflineMode) {
    const QString server = program.Server.trimmed();
    if (server.isEmpty())
      return {TField::Server, QStringLiteral("サーバーが入力されていません。ジェネラルの「サーバー」に放送先"
                                             "のアドレスを入力してください。")};
    if (HasBlankOrControl(server))
      return {
          TField::Server,
          QStringLiteral(
              "ジェネラルの「サーバー」に空白か制御文字が含まれています。アドレスだけを入力してください。")};
    // A SHOUTcast source connects to port + 1, which must exist too.
    const int highest = program.IsShoutcast() ? 65534 : 65535;
    if (program.Port < 1 || program.Port > highest)
      return {TField::Port,
              QStringLiteral(
                  "ポート番号 %1 は使えません。ジェネラルの「ポート」に 1～%2 の番号を入力してください。")
                  .arg(program.Port)
                  .arg(highest)};
  }
  if (!program.IsShoutcast() && HasBlankOrControl(program.Mount))
    return {
        TField::Mount,
        QStringLiteral(
            "ジェネラルの「マウント」に空白か制御文字が含まれています。英数字などで入力し直してください。")};
  if (!program.IsShoutcast())
    if (const auto c = UnfitForPath(program.Mount))
      return {TField::Mount, QStringLiteral("ジェネラルの「マウント」に使えない文字「%1」が含まれています。"
                                            "英数字などで入力し直してください。")
                                 .arg(*c)};
  return {};
}

QString TStartInputCheck::ItemName(TField field) {
  switch (field) {
    case TField::Server:
      return QStringLiteral("Server");
    case TField::Port:
      return QStringLiteral("Port");
    case TField::Mount:
      return QStringLiteral("Mount");
    case TField::None:
      break;
  }
  return {};
}
