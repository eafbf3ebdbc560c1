#pragma once
// A song title as it goes to the server and listeners: one line. Line breaks,
// tabs and other control characters (a title file's line ends, a title pasted
// from several lines) become spaces; runs of blanks become one, and the ends
// are trimmed.

#include <QString>

QString OneLineTitle(const QString& title);
