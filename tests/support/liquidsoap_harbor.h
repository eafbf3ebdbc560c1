#pragma once
// A private Liquidsoap harbor for one test: a second server implementation
// next to Icecast 2. A generated script takes one source on a free loopback
// port, either as an Icecast source (SOURCE/PUT on Port(), mount "/live") or
// as a SHOUTcast v1 source (password line on Port() + 1; the harbor gives
// such a source the mount "/", and takes its titles by /admin.cgi on Port()).
// What it decodes goes to a raw PCM file (16-bit stereo, 44.1 kHz), every
// metadata packet it passes on to a text file, one line each. Started as a
// child process that dies with the test's thread, stopped by its PID.

#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <vector>

class LiquidsoapHarbor {
 public:
  enum class Kind { Icecast, Shoutcast };

  explicit LiquidsoapHarbor(Kind kind = Kind::Icecast);
  ~LiquidsoapHarbor();
  LiquidsoapHarbor(const LiquidsoapHarbor&) = delete;
  LiquidsoapHarbor& operator=(const LiquidsoapHarbor&) = delete;

  // Starts liquidsoap and waits until its ports accept connections (at most
  // 60 s: the script is type-checked first, which takes seconds on a busy
  // machine). False with Error() set when it could not.
  bool Start();
  // SIGTERM, then SIGKILL after a few seconds; waits until the process has gone.
  void Stop();
  bool Running() const { return FPid > 0; }
  QString Error() const { return FError; }

  Kind ServerKind() const { return FKind; }
  quint16 Port() const { return FPort; }
  // Where the source's audio lands: "/live" (Icecast) or "/" (SHOUTcast).
  QString Mount() const;
  QString Password = QStringLiteral("hackme");
  // The charset the harbor reads Icecast-style title updates in (its
  // metadata_charset); empty: it guesses, taking what is not UTF-8 for Latin-1.
  QString MetadataCharset;

  // True once a source has logged in (the harbor's on_connect ran).
  bool SourceConnected() const;
  // The "title" of each metadata packet the harbor passed on, in order (its
  // "song" where a packet had no title); the harbor's own packet at the start
  // of a source is an empty title.
  QStringList Titles() const;
  // What it decoded, averaged to mono (at most the first minute).
  std::vector<int16_t> MonoSamples() const;
  // The end of its log, for failure messages.
  QString Log() const;

 private:
  bool WriteScript() const;
  bool PortsAccept() const;

  Kind FKind;
  QTemporaryDir FDir;
  quint16 FPort = 0;
  pid_t FPid = -1;
  QString FError;
};
