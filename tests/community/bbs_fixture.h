#pragma once
// A program directory for board tests: a temporary folder holding a copy of
// the shipped board designs, and the message table's board texts.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <functional>

#include "community/bbs_board.h"

class BBSProgramDir {
 public:
  BBSProgramDir() {
    const QString source = QStringLiteral(TAVIREL_SOURCE_DIR "/data/bbs");
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString from = it.next();
      const QString to = FDir.filePath(QStringLiteral("bbs/") + QDir(source).relativeFilePath(from));
      QDir().mkpath(QFileInfo(to).absolutePath());
      QFile::copy(from, to);
    }
    QFile ini(QStringLiteral(TAVIREL_SOURCE_DIR "/data/sjis/Messages.ini"));
    if (ini.open(QIODevice::ReadOnly))
      for (const QString& line : QString::fromUtf8(ini.readAll()).split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0) FTexts.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
      }
  }
  QString Path() const { return FDir.path(); }
  QString File(const QString& relative) const { return FDir.filePath(relative); }
  QString Text(const QString& key) const { return FTexts.value(key); }
  std::function<QString(const QString&)> Messages() const {
    return [texts = FTexts](const QString& key) { return texts.value(key); };
  }

 private:
  QTemporaryDir FDir;
  QHash<QString, QString> FTexts;
};

// A board in its own program directory, with a design selected and the log
// initialised, unless told otherwise.
struct BBSBoardFixture {
  BBSProgramDir Dir;
  TBBSBoard Board{Dir.Path(), Dir.Messages()};
  explicit BBSBoardFixture(bool initialise = true) {
    Board.SelectDesign(QString());
    if (initialise) Board.Reset();
  }
};
