/*
 * Answers the broadcast logic's boxes without a window: each text goes to standard error with a
 * fixed prefix and a kind label, AskYesNo always returns true and InputQuery always returns
 * nothing.
 */
#include "app/console_dialog_service.h"

#include <cstdio>

namespace {
void Print(const char* kind, const QString& text) {
  // toLocal8Bit converts the text to the locale's encoding before it reaches the C stream.
  std::fprintf(stderr, "tavirel: %s: %s\n", kind, text.toLocal8Bit().constData());
}
}  // namespace

void TConsoleDialogService::ShowMessage(const QString& text) { Print("message", text); }

bool TConsoleDialogService::AskYesNo(const QString& text, const QString& caption, TIcon) {
  Print("question (answered yes)", caption + QStringLiteral(": ") + text);
  return true;
}

void TConsoleDialogService::ShowBox(const QString& text, const QString& caption, TIcon) {
  Print("message", caption + QStringLiteral(": ") + text);
}

std::optional<QString> TConsoleDialogService::InputQuery(const QString& caption, const QString&, const QString&) {
  Print("input (cancelled)", caption);
  return std::nullopt;
}

void TConsoleDialogService::ShowErrorDialog(const QString& text) { Print("error", text); }
