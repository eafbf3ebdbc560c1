#pragma once
// The genres offered by the genre dialog, from "Genre.ini": one per line.

#include <QString>
#include <QStringList>

// Reads the file the way Windows text readers do (a byte-order mark selects
// the encoding, otherwise Shift_JIS). Empty lines stay as empty entries; a
// missing file gives no entries.
QStringList LoadGenreList(const QString& fileName);

// The genre value for the checked captions, in dialog order.
QString JoinGenres(const QStringList& checked);
