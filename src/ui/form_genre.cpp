/*
 * Builds a modal picker that lays check boxes in a four-column grid inside a scroll area and fills
 * it only when the dialog is first shown. The constructor builds just the empty panel and the OK
 * and Cancel buttons. showEvent calls LoadGenres, which reads the list through LoadGenreList and
 * records each box in FBoxes. GenreText then collects the checked captions in that order and hands
 * them to JoinGenres.
 */
#include "ui/form_genre.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "general/genre_list.h"

namespace {
constexpr int kColumns = 4;
constexpr int kCellWidth = 100;
}  // namespace

TFormGenre::TFormGenre(const QString& genreFile, QWidget* parent) : QDialog(parent), FGenreFile(genreFile) {
  setWindowTitle(QStringLiteral("ジャンル"));
  auto* layout = new QVBoxLayout(this);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  FFlowPanel = new QWidget(scroll);
  new QGridLayout(FFlowPanel);
  scroll->setWidget(FFlowPanel);
  // Each box is at least kCellWidth wide, so the minimum width is 4 × 100 + 40 = 440 pixels.
  scroll->setMinimumSize(kColumns * kCellWidth + 40, 200);
  layout->addWidget(scroll);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

void TFormGenre::showEvent(QShowEvent* event) {
  LoadGenres();
  QDialog::showEvent(event);
}

void TFormGenre::LoadGenres() {
  // Without this guard, a second showing would add a second set of boxes and duplicate every
  // FBoxes entry.
  if (FLoaded) return;
  FLoaded = true;
  auto* grid = static_cast<QGridLayout*>(FFlowPanel->layout());
  const QStringList genres = LoadGenreList(FGenreFile);
  for (int i = 0; i < genres.size(); ++i) {
    auto* box = new QCheckBox(genres[i], FFlowPanel);
    box->setMinimumWidth(kCellWidth);
    // Genre i goes to row i / 4 and column i % 4. For example, the sixth genre (i = 5) lands at
    // row 1, column 1.
    grid->addWidget(box, i / kColumns, i % kColumns);
    FBoxes.append(box);
  }
  // A stretching empty row below the last filled row keeps a short list packed at the top.
  grid->setRowStretch(grid->rowCount(), 1);
}

QString TFormGenre::GenreText() const {
  QStringList checked;
  for (const QCheckBox* box : FBoxes)
    if (box->isChecked()) checked << box->text();
  return JoinGenres(checked);
}
