#pragma once
// Small helpers every test may use: where the built program lives, a free
// loopback port, and a private temporary directory removed on destruction.

#include <QString>
#include <QTemporaryDir>

namespace testenv {

// The build folder, which is a complete program directory.
QString ProgramDir();

// A TCP port on 127.0.0.1 that was free a moment ago. With `pairFree` the
// port + 1 was free too (for servers that also listen on port + 1).
quint16 FreeLoopbackPort(bool pairFree = false);

// The path of a command on PATH or in /usr/bin, /usr/sbin; empty if absent.
QString FindProgram(const QString& name);

}  // namespace testenv
