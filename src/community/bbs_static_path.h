#pragma once
// Which file of the design folder a request path names, if any. A document
// path is served only when every segment is a plain name (no "..", ".",
// empty segment, backslash, colon or NUL), its extension is one of the page,
// picture, style and script kinds, and the file it resolves to (symbolic links
// followed) is a regular file inside the design folder. Safe on any thread.

#include <QString>
#include <optional>

// True when the path's extension is one the board serves as a document
// (.html .htm .gif .jpg .jpeg .png .css .js .ico, any letter case); other
// paths show the board page.
bool IsDesignDocument(const QString& requestPath);

// The absolute file for a request path (already percent-decoded once, as the
// HTTP layer hands it over), or nothing when it must not or cannot be served.
std::optional<QString> ResolveDesignFile(const QString& designFolder, const QString& requestPath);

// The Content-Type for a served document.
QByteArray DesignDocumentType(const QString& filePath);
