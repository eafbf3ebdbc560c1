#pragma once
// The question asked at the on-air start when the template uses %MESSAGE%.

#include <QString>
#include <optional>

class QWidget;

// Input box "ツイートメッセージの入力" / "メッセージを入力してください",
// prefilled with the previous message; nothing when cancelled.
std::optional<QString> AskAnnounceMessage(QWidget* parent, const QString& previous);
