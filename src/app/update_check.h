#pragma once
// The update check: fetch the version file, compare its version with ours,
// and say what the user should be told. The fetch is asynchronous on the
// calling thread's event loop; the comparison is plain logic.

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;

// This program's version text.
inline constexpr char kProgramVersionText[] = "1.30b1";

struct TVersionFile {
  QString version;  // "Version" line
  QString message;  // "MSG" line, "\n" turned into line breaks
};

// Reads Shift_JIS name=value lines.
TVersionFile ParseVersionFile(const QByteArray& bytes);

// A version text as a decimal number; a text that is not a number counts as 0.
double VersionNumber(const QString& text);

// A version with a "b" is a beta, which never checks on its own.
bool IsBetaVersion(const QString& text);

enum class TUpdateVerdict { Newer, NotNewer };

TUpdateVerdict CompareVersions(const QString& serverVersion, const QString& ownVersion);

// The text of the "new version" box, built from the message table.
QString NewVersionText(const std::function<QString(const QString&)>& msg, const TVersionFile& file);

class TUpdateChecker : public QObject {
  Q_OBJECT
 public:
  explicit TUpdateChecker(QObject* parent = nullptr);

  // Fetches `url`; emits Found or, on any failure, Failed. Ignored while a
  // check is running.
  void Start(const QUrl& url);
  // The version file's address; TAVIREL_UPDATE_URL replaces it (tests, a mirror).
  static QUrl VersionUrl();
  // What the user is told when a check asked for from the menu fails.
  static QString FailureText(const QString& reason);
  bool Running() const { return FRunning; }
  // The version file is two short lines; a longer reply ends the check while it arrives.
  static constexpr qint64 kMaxVersionFile = 64 * 1024;

 signals:
  void Found(const TVersionFile& file);
  void Failed(const QString& reason);

 private:
  QNetworkAccessManager* FNetwork;
  bool FRunning = false;
};
