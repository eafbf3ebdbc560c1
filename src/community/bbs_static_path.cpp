/*
 * Maps request paths to files of a design folder. IsDesignDocument judges by extension alone.
 * ResolveDesignFile adds the segment checks and a canonical-path containment test.
 * DesignDocumentType gives the Content-Type for a resolved file.
 */
#include "community/bbs_static_path.h"

#include <QFileInfo>
#include <QStringList>

namespace {

const QStringList& DocumentExtensions() {
  static const QStringList kExtensions{"html", "htm", "gif", "jpg", "jpeg", "png", "css", "js", "ico"};
  return kExtensions;
}

// Only a dot after the last slash counts. "/a.b/c" has no extension and "/x.PNG" gives "png".
// "/x." gives an empty extension, which is not in the list.
QString Extension(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  return dot > slash ? path.mid(dot + 1).toLower() : QString();
}

}  // namespace

bool IsDesignDocument(const QString& requestPath) {
  return DocumentExtensions().contains(Extension(requestPath));
}

std::optional<QString> ResolveDesignFile(const QString& designFolder, const QString& requestPath) {
  if (designFolder.isEmpty() || !requestPath.startsWith(QLatin1Char('/')) || !IsDesignDocument(requestPath))
    return std::nullopt;
  // The leading slash is dropped before splitting, so "/a//b.png" or "//b.png" yields an empty
  // segment and is refused.
  const QStringList segments = requestPath.mid(1).split(QLatin1Char('/'));
  for (const QString& s : segments) {
    if (s.isEmpty() || s == QStringLiteral(".") || s == QStringLiteral("..") ||
        s.contains(QLatin1Char('\\')) || s.contains(QLatin1Char(':')) || s.contains(QChar(0)))
      return std::nullopt;
  }
  // Canonical paths follow symbolic links, and they are empty for a path that does not exist. So a
  // missing folder or file is refused, and so is a link that leads outside the folder.
  const QString base = QFileInfo(designFolder).canonicalFilePath();
  if (base.isEmpty()) return std::nullopt;
  const QFileInfo file(base + QLatin1Char('/') + segments.join(QLatin1Char('/')));
  const QString real = file.canonicalFilePath();
  // The appended slash keeps a sibling such as "designs2/x.png" from passing as inside "designs".
  if (real.isEmpty() || !real.startsWith(base + QLatin1Char('/'))) return std::nullopt;
  if (!QFileInfo(real).isFile()) return std::nullopt;
  return real;
}

QByteArray DesignDocumentType(const QString& filePath) {
  const QString ext = Extension(filePath);
  // No charset: a design's own files declare theirs (older designs are Shift_JIS).
  if (ext == QStringLiteral("html") || ext == QStringLiteral("htm")) return "text/html";
  if (ext == QStringLiteral("css")) return "text/css";
  if (ext == QStringLiteral("js")) return "text/javascript";
  if (ext == QStringLiteral("gif")) return "image/gif";
  if (ext == QStringLiteral("png")) return "image/png";
  if (ext == QStringLiteral("ico")) return "image/vnd.microsoft.icon";
  // JPEG is the fallback; of the served extensions only jpg and jpeg reach this line.
  return "image/jpeg";
}
