#pragma once
// The wizard's connection test: connects to the chosen server, sends the
// source login (Icecast 2: a SOURCE request with the password; SHOUTcast: the
// password line on port + 1), reads the answer, hangs up, and explains the
// outcome to a beginner in Japanese. Main thread, asynchronous: nothing waits.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QTcpSocket;

class TWizardConnectionTest : public QObject {
  Q_OBJECT
 public:
  enum TVerdict { vAccepted, vWrongPassword, vMountInUse, vNoAnswer, vNoServer, vRefused };

  struct TTarget {
    QString Host;
    int Port = 8000;
    QString Password;
    int Type = 0;  // 0 Icecast 2, 1 SHOUTcast
    QString Mount; // Icecast only; empty: a test mount
  };

  explicit TWizardConnectionTest(QObject* parent = nullptr);
  ~TWizardConnectionTest() override;

  // Starts a test; one still running is dropped.
  void Start(const TTarget& target);
  void Abort();
  bool Running() const { return !FSocket.isNull(); }

  // The bytes the test sends.
  static QByteArray Login(const TTarget& target);
  // The verdict on what the server answered before it closed (or the wait ended).
  static TVerdict Judge(int type, const QByteArray& answer);
  static QString Explain(TVerdict verdict, const TTarget& target, const QString& detail);

  // Longest wait for the connection, and then for the answer.
  int TimeoutMs = 5000;

 signals:
  void Finished(TWizardConnectionTest::TVerdict verdict, const QString& explanation);

 private:
  void OnConnected();
  void OnReadyRead();
  void OnClosedOrFailed();
  void OnTimeout();
  void Finish(TVerdict verdict, const QString& detail);
  bool AnswerComplete() const;

  TTarget FTarget;
  QPointer<QTcpSocket> FSocket;
  QTimer FTimer;
  QByteArray FAnswer;
  bool FConnected = false;
};
