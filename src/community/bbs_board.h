#pragma once
// The instant message board without its windows: the log, the options, the
// design, the pages it serves and the posts it takes. The HTTP server's
// connection threads call Handle; the window's thread calls the rest. Every
// piece of shared state is behind a lock (the log has its own), and each
// request works on copies of the options and the design taken when it starts.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "community/bbs_log.h"
#include "community/bbs_settings.h"
#include "community/bbs_text.h"

class TBBSDesign;

// One HTTP request as the board needs it; Path is percent-decoded once.
struct TBBSRequest {
  QByteArray Method;
  QString Path;
  QByteArray Query;
  QByteArray Body;
  QByteArray Cookie;
  QString RemoteAddress;
};

struct TBBSResponse {
  int Status = 200;
  QByteArray ContentType = "text/html; charset=UTF-8";
  QByteArray Body;
  QList<QByteArray> SetCookies;  // whole Set-Cookie values
};

class TBBSBoard {
 public:
  // Form bodies above this many bytes are refused before they are read.
  static constexpr int kMaxFormBody = 51200;

  // `messages` looks up the message table's texts by key. "bbs.ini" and the
  // logs live in `programDir`, the designs in `dataDir` (empty: programDir).
  TBBSBoard(const QString& programDir, std::function<QString(const QString&)> messages,
            const QString& dataDir = {});
  ~TBBSBoard();

  // Whether the program may write its files ("bbs.ini", automatic log saves).
  void SetWritable(bool writable) { FWritable = writable; }
  // Called on the connection thread after a listener's post was stored, with
  // the stored line; the caller hands it on to its own thread.
  void SetOnPost(std::function<void(const QString& line)> onPost);
  // The wall clock (local time); tests set their own.
  void SetClock(std::function<QDateTime()> clock) { FClock = std::move(clock); }

  // ---- Options and design (window's thread) ----
  TBBSSettings Settings() const;
  void SetSettings(const TBBSSettings& settings);
  // Reads and writes "bbs.ini" in the program directory; saving is skipped
  // (false) when the program may not write.
  void LoadSettingsFile();
  bool SaveSettingsFile() const;
  // Full paths of the designs under "bbs/template".
  QStringList Designs() const;
  // Selects the design by file name (the first design when the name is not
  // found), loads it and records the choice in the options. False when there
  // is no design at all.
  bool SelectDesign(const QString& fileName);
  QString DesignFolder() const;

  // ---- Requests (connection threads) ----
  TBBSResponse Handle(const TBBSRequest& request);
  // The answer to a form body above kMaxFormBody.
  TBBSResponse TooLargeResponse() const { return TextResponse("MSG_BBS_TOO_LARGE", 413); }
  // The answer to a post the board cannot take (a failed check, a multipart form).
  TBBSResponse RefusedWriteResponse() const { return TextResponse("MSG_INVALID_BBS_WRITE"); }

  // ---- Pages ----
  // The board page a listener gets for `query` with the form prefilled.
  QString PageHtml(const QString& query, const QString& cookieFrom, const QString& cookieMail) const;
  // The DJ's view: the head without page links, every shown post with its
  // delete link, and the end (the DJ's form is a native one).
  QString DJViewHtml() const;
  // One post rendered with the post template; empty for a line that is not shown.
  QString PostHtml(const QString& line, bool djView) const;

  // ---- Posts ----
  struct TDecoded {
    QString From, Mail, Message;
  };
  static TDecoded Decode(const bbstext::TFormFields& fields);
  bool WriteOKCheck(const TDecoded& post) const;
  // Stores a post (no-name handle, crypt-code name, time and ID added) and
  // saves the log when automatic saving is on. Empty (nothing stored) when the
  // log has no header line.
  QString AddPost(const TDecoded& post, const QString& id);
  // The DJ's own post from raw form data ("vosta://write/"): remembers the
  // name and mail as the master's and stores the post with the ID "MASTER".
  QString AddMasterPost(const TDecoded& post);
  bool DeletePost(int number);
  // "初期化": an empty log with a header of the current title.
  void Reset();
  // Rewrites the header with a new title (adds one to an empty log).
  void SetTitle(const QString& title);

  // ---- Log files ----
  TBBSLog& Log() { return FLog; }
  const TBBSLog& Log() const { return FLog; }
  QString LogFolder() const;
  QString CurrentLogFile() const;
  // Loads a log file and makes it the current one; the title follows its header.
  bool LoadLog(const QString& path);
  bool SaveLog(const QString& path) const;
  // Saves to the current file (a new one named after the time when it does
  // not exist) when automatic saving is on and the program may write.
  void AutoSave();

 private:
  QString Text(const char* key) const { return FMessages(QString::fromLatin1(key)); }
  std::shared_ptr<const TBBSDesign> Design() const;
  QString Links(int postCount) const;
  QString Info(const QStringList& fields, const TBBSSettings& settings, bool djView) const;
  TBBSResponse HandleWrite(const TBBSRequest& request);
  TBBSResponse HandleDocument(const TBBSRequest& request) const;
  TBBSResponse TextResponse(const char* key, int status = 200) const;

  const QString FProgramDir;
  const QString FDataDir;
  const std::function<QString(const QString&)> FMessages;
  std::function<QDateTime()> FClock;
  std::atomic<bool> FWritable{false};
  TBBSLog FLog;

  mutable std::mutex FLock;  // guards everything below
  TBBSSettings FSettings;
  std::shared_ptr<const TBBSDesign> FDesign;
  std::function<void(const QString&)> FOnPost;
  mutable QString FCurrentLogFile;
};
