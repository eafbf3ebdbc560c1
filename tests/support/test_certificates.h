#pragma once
// Certificates for TLS tests, made by the `openssl` program in a private
// temporary directory: a test authority with a server certificate it signed
// (for 127.0.0.1 and localhost), and two unrelated self-signed certificates
// for the same names, and one more from the authority made out to another
// name only (radio.invalid). Each server file holds the certificate and its key in
// one PEM, as Icecast 2 reads them; every file is readable by the user
// Icecast drops to.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class TestCertificates {
 public:
  // Makes all the files; false (with Error()) when openssl failed.
  bool Make();
  QString Error() const { return FError; }

  QString AuthorityPem() const { return FDir.filePath("ca.pem"); }  // the authority's certificate alone
  QString SignedServerPem() const { return FDir.filePath("signed.pem"); }
  QString OtherNamePem() const { return FDir.filePath("elsewhere.pem"); }
  QString SelfSignedPem() const { return FDir.filePath("self.pem"); }
  QString OtherSelfSignedPem() const { return FDir.filePath("other.pem"); }

  // "AB:CD:..." as `openssl x509 -fingerprint -sha256` prints it; empty on failure.
  static QByteArray Fingerprint(const QString& pem);

 private:
  bool Run(const QStringList& arguments);
  QTemporaryDir FDir;
  QString FError;
};
