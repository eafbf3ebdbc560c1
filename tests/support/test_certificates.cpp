/*
 * Makes a test authority, two server certificates it signs and two self-signed ones, by running
 * the openssl command inside the temporary directory. The authority files are written first,
 * because the signing steps read ca.pem and ca.key. Each server's certificate and key are then
 * joined into a single .pem, and the permissions are relaxed. Run keeps the stderr of the last
 * failing command in FError.
 */
#include "support/test_certificates.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "support/test_env.h"

namespace {

// A fresh P-256 elliptic-curve key, written unencrypted (-nodes).
const QStringList kNewKey = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
// Used as a line of the extension file for the signed certificate and with -addext for the
// self-signed ones.
const QString kNames = "subjectAltName=IP:127.0.0.1,DNS:localhost";

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

bool TestCertificates::Run(const QStringList& arguments) {
  QProcess p;
  p.setWorkingDirectory(FDir.path());
  p.start(testenv::FindProgram("openssl"), arguments);
  // Failure means a 30 s timeout, a crash or a nonzero exit.
  if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    FError = "openssl " + arguments.join(' ') + ": " + QString::fromLocal8Bit(p.readAllStandardError());
    return false;
  }
  return true;
}

bool TestCertificates::Make() {
  if (!FDir.isValid() || testenv::FindProgram("openssl").isEmpty()) {
    FError = "no openssl program or no temporary directory";
    return false;
  }
  // A validity of two days is enough for a test run.
  const QStringList days = {"-days", "2"};
  if (!Run(QStringList{"req", "-x509"} + kNewKey +
           QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-subj", "/CN=Tavirel Test Authority"} + days))
    return false;
  const struct {
    const char* name;
    QString names;
  } signedByAuthority[] = {{"signed", kNames}, {"elsewhere", "subjectAltName=DNS:radio.invalid"}};
  for (const auto& c : signedByAuthority) {
    const QString name = QString::fromLatin1(c.name);
    // The common name is the text after the last colon: "DNS:localhost" gives "localhost" and
    // "DNS:radio.invalid" gives "radio.invalid".
    if (!Run(QStringList{"req"} + kNewKey +
             QStringList{"-keyout", name + ".key", "-out", name + ".csr", "-subj",
                         "/CN=" + c.names.section(':', -1)}) ||
        !WriteAll(FDir.filePath(name + ".ext"),
                  (c.names + "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n").toUtf8()) ||
        !Run(QStringList{"x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                         "-CAcreateserial", "-out", name + ".crt", "-extfile", name + ".ext"} +
             days))
      return false;
  }
  for (const QString& name : {QStringLiteral("self"), QStringLiteral("other")}) {
    if (!Run(QStringList{"req", "-x509"} + kNewKey +
             QStringList{"-keyout", name + ".key", "-out", name + ".crt", "-subj", "/CN=localhost", "-addext",
                         kNames} +
             days))
      return false;
  }
  for (const QString& name : {QStringLiteral("signed"), QStringLiteral("elsewhere"), QStringLiteral("self"),
                              QStringLiteral("other")}) {
    // Certificate first, then its key, in one file.
    const QByteArray pem = ReadAll(FDir.filePath(name + ".crt")) + ReadAll(FDir.filePath(name + ".key"));
    if (!WriteAll(FDir.filePath(name + ".pem"), pem)) {
      FError = "cannot write " + name + ".pem";
      return false;
    }
  }
  // Icecast reads its certificate after dropping to nobody.
  chmod(QFile::encodeName(FDir.path()).constData(), 0755);
  // Every file, the keys included, becomes world-readable.
  for (const QString& file : QDir(FDir.path()).entryList(QDir::Files))
    chmod(QFile::encodeName(FDir.filePath(file)).constData(), 0644);
  return true;
}

QByteArray TestCertificates::Fingerprint(const QString& pem) {
  QProcess p;
  p.start(testenv::FindProgram("openssl"), {"x509", "-in", pem, "-noout", "-fingerprint", "-sha256"});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
  const QByteArray out = p.readAllStandardOutput().trimmed();  // "sha256 Fingerprint=AB:CD:..."
  const qsizetype eq = out.indexOf('=');
  // Keeps what follows the '=', so "sha256 Fingerprint=AB:CD" gives "AB:CD".
  return eq < 0 ? QByteArray() : out.mid(eq + 1);
}
