#pragma once
// A board design: a ".dsn" file of name=value lines naming the four templates
// HEAD, EACH, FORM and FOOT, relative to the design file's folder. A loaded
// design is an immutable value, so connection threads can share it.

#include <QHash>
#include <QString>
#include <QStringList>

class TBBSDesign {
 public:
  // Every "*.dsn" under `templateDir` (sub-folders included), full paths in
  // a stable order.
  static QStringList FindDesigns(const QString& templateDir);

  // Reads the definition and its four templates (Shift_JIS, or UTF-8/UTF-16
  // with a byte-order mark). A template that is missing reads as empty.
  // False when the design file cannot be read.
  bool Load(const QString& designFile);

  const QString& DefineBase() const { return FDefineBase; }
  const QString& Head() const { return FHead; }
  const QString& Each() const { return FEach; }
  const QString& Form() const { return FForm; }
  const QString& Foot() const { return FFoot; }

  // Replaces every "$NAME$" of `values` in one pass, so a value that itself
  // contains a placeholder (a post quoting "$MESSAGE$") is left as it is.
  static QString Fill(const QString& text, const QHash<QString, QString>& values);

 private:
  QString FDefineBase;
  QString FHead, FEach, FForm, FFoot;
};
