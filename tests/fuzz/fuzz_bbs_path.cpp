// Fuzzes the request paths the board serves files for: whatever the path, a
// served file lies inside the design folder, and the files placed around it
// (in its parent, a sibling folder, behind a symbolic link) are never served.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "community/bbs_static_path.h"

namespace {

struct Tree {
  QTemporaryDir Root;
  QString Design, Base;
  Tree() {
    const QDir root(Root.path());
    root.mkpath(QStringLiteral("bbs/template/default/img"));
    root.mkpath(QStringLiteral("bbs/template/other"));
    Design = root.filePath(QStringLiteral("bbs/template/default"));
    auto write = [](const QString& path) {
      QFile f(path);
      if (f.open(QIODevice::WriteOnly)) f.write("x");
    };
    write(Design + QStringLiteral("/head.html"));
    write(Design + QStringLiteral("/img/a.png"));
    write(root.filePath(QStringLiteral("secret.html")));
    write(root.filePath(QStringLiteral("bbs/template/finish.html")));
    write(root.filePath(QStringLiteral("bbs/template/other/x.css")));
    QFile::link(root.filePath(QStringLiteral("secret.html")), Design + QStringLiteral("/link.html"));
    QFile::link(root.filePath(QStringLiteral("bbs")), Design + QStringLiteral("/up"));
    Base = QFileInfo(Design).canonicalFilePath() + QLatin1Char('/');
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Tree tree;
  const QString path = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto file = ResolveDesignFile(tree.Design, path);
  if (!file) return 0;
  if (!file->startsWith(tree.Base) || !QFileInfo(*file).isFile() || !IsDesignDocument(path)) abort();
  if (file->endsWith(QStringLiteral("secret.html")) || file->endsWith(QStringLiteral("finish.html")) ||
      file->contains(QStringLiteral("/other/")))
    abort();
  return 0;
}
