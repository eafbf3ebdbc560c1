#pragma once
// The genre picker: one check box per line of "Genre.ini", in file order;
// OK joins the checked captions with "、".

#include <QDialog>
#include <QList>

class QCheckBox;

class TFormGenre : public QDialog {
  Q_OBJECT
 public:
  // `genreFile`: "Genre.ini" in the program's folder (read when first shown).
  explicit TFormGenre(const QString& genreFile, QWidget* parent = nullptr);

  // The checked captions joined, in dialog order; empty when none is checked.
  QString GenreText() const;
  const QList<QCheckBox*>& Boxes() const { return FBoxes; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void LoadGenres();

  QString FGenreFile;
  bool FLoaded = false;
  QWidget* FFlowPanel;
  QList<QCheckBox*> FBoxes;
};
