#pragma once
// Errors the program raises for the application-level error handler. The text
// is what the user sees in the error dialog.

#include <QString>
#include <stdexcept>

class EAppError : public std::runtime_error {
 public:
  explicit EAppError(const QString& text) : std::runtime_error(text.toStdString()), FText(text) {}
  const QString& Text() const { return FText; }

 private:
  QString FText;
};

// A failure of the source connection (connect, write, lost peer). The error
// handler also shows these in LabelStatus.
class ESocketError : public EAppError {
 public:
  using EAppError::EAppError;
};

// A start while already on air. Shown like any error, but it leaves the
// running broadcast alone.
class EAlreadyStarted : public EAppError {
 public:
  using EAppError::EAppError;
};

// A save file that could no longer be written. Shown like any error, with its
// short form in the status line, but the broadcast goes on.
class ESaveError : public EAppError {
 public:
  ESaveError(const QString& text, const QString& status) : EAppError(text), FStatus(status) {}
  const QString& Status() const { return FStatus; }

 private:
  QString FStatus;
};
