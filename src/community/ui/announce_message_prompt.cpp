/*
 * Asks for the announcement message in a modal input box prefilled with the previous text: a
 * cancelled box gives no value, an accepted one its text, even when empty.
 */
#include "community/ui/announce_message_prompt.h"

#include <QInputDialog>

std::optional<QString> AskAnnounceMessage(QWidget* parent, const QString& previous) {
  bool ok = false;
  const QString text = QInputDialog::getText(parent, QStringLiteral("ツイートメッセージの入力"),
                                             QStringLiteral("メッセージを入力してください"), QLineEdit::Normal,
                                             previous, &ok);
  if (!ok) return std::nullopt;
  return text;
}
