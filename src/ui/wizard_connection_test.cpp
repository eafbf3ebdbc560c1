/*
 * Runs one asynchronous source-login probe at a time. Start opens a socket to the target,
 * OnConnected sends Login's bytes, and the reply collects in FAnswer until AnswerComplete, a
 * close, an error or the timer ends it. Each of those paths ends in Finish, which tears the socket
 * down through Abort and emits Finished with Explain's text. Login, Judge and Explain are static,
 * so the protocol rules are usable without a socket.
 */
#include "ui/wizard_connection_test.h"

#include <QRandomGenerator>
#include <QTcpSocket>

#include "net/socket_error_text.h"

namespace {

QString HostOf(const QString& server) {
  QString h = server.trimmed();
  // A bracketed IPv6 literal such as [::1] loses its brackets, leaving the bare address for
  // connectToHost.
  if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']'))) h = h.mid(1, h.size() - 2);
  return h;
}

QString MountOf(const QString& mount) {
  const QString m = mount.trimmed();
  if (m.isEmpty()) return QString();
  // "live" becomes "/live"; a blank mount stays empty.
  return m.startsWith(QLatin1Char('/')) ? m : QLatin1Char('/') + m;
}

}  // namespace

TWizardConnectionTest::TWizardConnectionTest(QObject* parent) : QObject(parent) {
  FTimer.setSingleShot(true);
  connect(&FTimer, &QTimer::timeout, this, &TWizardConnectionTest::OnTimeout);
}

TWizardConnectionTest::~TWizardConnectionTest() { Abort(); }

QByteArray TWizardConnectionTest::Login(const TTarget& t) {
  // The SHOUTcast login is only the password line.
  if (t.Type == 1) return t.Password.toUtf8() + "\r\n";
  // Icecast gets HTTP Basic authentication with the fixed user "source": the base64 of "source:"
  // and the password.
  const QByteArray credential = ("source:" + t.Password.toUtf8()).toBase64();
  return "SOURCE " + MountOf(t.Mount).toUtf8() + " ICE/1.0\r\n" + "Content-Type: audio/mpeg\r\n" +
         "Authorization: Basic " + credential + "\r\n" + "User-Agent: Tavirel connection test\r\n" +
         "ice-public: 0\r\n" + "\r\n";
}

TWizardConnectionTest::TVerdict TWizardConnectionTest::Judge(int type, const QByteArray& answer) {
  if (type == 1) {
    // SHOUTcast: "OK2" takes the source; anything else, or a silent close, refuses the password.
    return answer.startsWith("OK") ? vAccepted : vWrongPassword;
  }
  // Only the first line is parsed: "HTTP/1.0 401 Unauthorized" yields code 401; a first line that
  // does not start with HTTP/ is refused.
  const QList<QByteArray> status = answer.left(answer.indexOf('\n')).trimmed().split(' ');
  if (status.size() < 2 || !status[0].startsWith("HTTP/")) return vRefused;
  const int code = status[1].toInt();
  if (code == 200) return vAccepted;
  if (code == 401) return vWrongPassword;
  // A 403 counts as mount in use only when the reply contains "in use" in any case; other 403
  // replies are refused.
  if (code == 403 && answer.toLower().contains("in use")) return vMountInUse;
  return vRefused;
}

QString TWizardConnectionTest::Explain(TVerdict verdict, const TTarget& t, const QString& detail) {
  // SHOUTcast shows the port actually dialled: 8000 appears as 8001.
  const QString where = QStringLiteral("%1:%2").arg(t.Host).arg(t.Type == 1 ? t.Port + 1 : t.Port);
  switch (verdict) {
    case vAccepted:
      return QStringLiteral("接続できました（%1）。パスワードは正しく、サーバーは放送を受け付けます。").arg(where);
    case vWrongPassword:
      return QStringLiteral("サーバー（%1）には接続できましたが、パスワードが違います。"
                            "サーバーの管理者から教わった放送用（ソース）パスワードを入力し直してください。")
          .arg(where);
    case vMountInUse:
      return QStringLiteral("パスワードは正しいですが、マウント「%1」は今ほかの放送が使っています。"
                            "番組情報のマウントを別の名前にするか、しばらく待ってからもう一度お試しください。")
          .arg(MountOf(t.Mount));
    case vNoAnswer:
      return QStringLiteral("サーバー（%1）から応答がありません。アドレスとポートが正しいか確かめてください。"
                            "ファイアウォールやルーターで通信が遮られている可能性もあります。")
          .arg(where);
    case vNoServer:
      return QStringLiteral("サーバー（%1）に接続できませんでした（%2）。アドレスとポートを確かめ、"
                            "サーバーが起動しているか確認してください。")
          .arg(where, detail);
    case vRefused:
      return QStringLiteral("サーバー（%1）が放送を受け付けませんでした。サーバーの返答: %2").arg(where, detail);
  }
  // Reached only for a verdict outside the enum.
  return QString();
}

void TWizardConnectionTest::Start(const TTarget& target) {
  // Drops a running test first; its socket's signals are disconnected so it cannot finish the new
  // one.
  Abort();
  FTarget = target;
  FTarget.Host = HostOf(target.Host);
  if (FTarget.Type == 0 && MountOf(FTarget.Mount).isEmpty())
    FTarget.Mount = QStringLiteral("/connection_test_%1").arg(QRandomGenerator::global()->bounded(10000, 99999));
  FAnswer.clear();
  FConnected = false;
  auto* socket = new QTcpSocket(this);
  FSocket = socket;
  connect(socket, &QTcpSocket::connected, this, &TWizardConnectionTest::OnConnected);
  connect(socket, &QTcpSocket::readyRead, this, &TWizardConnectionTest::OnReadyRead);
  connect(socket, &QTcpSocket::disconnected, this, &TWizardConnectionTest::OnClosedOrFailed);
  connect(socket, &QTcpSocket::errorOccurred, this, &TWizardConnectionTest::OnClosedOrFailed);
  // The timer first bounds the connection attempt; OnConnected restarts it for the reply, so a
  // test can last up to twice TimeoutMs.
  FTimer.start(TimeoutMs);
  // The SHOUTcast source port is one above the given port.
  socket->connectToHost(FTarget.Host, static_cast<quint16>(FTarget.Type == 1 ? FTarget.Port + 1 : FTarget.Port));
}

void TWizardConnectionTest::Abort() {
  FTimer.stop();
  // FSocket is cleared before abort so OnClosedOrFailed returns at once; deleteLater is used
  // because Abort can run inside one of this socket's own signals.
  if (QTcpSocket* s = FSocket) {
    FSocket = nullptr;
    s->disconnect(this);
    s->abort();
    s->deleteLater();
  }
}

void TWizardConnectionTest::OnConnected() {
  FConnected = true;
  FTimer.start(TimeoutMs);
  FSocket->write(Login(FTarget));
}

bool TWizardConnectionTest::AnswerComplete() const {
  // SHOUTcast replies in one line, so a newline completes it; the Icecast HTTP header ends with a
  // blank line, accepted with or without carriage returns.
  return FTarget.Type == 1 ? FAnswer.contains('\n') : FAnswer.contains("\r\n\r\n") || FAnswer.contains("\n\n");
}

void TWizardConnectionTest::OnReadyRead() {
  FAnswer += FSocket->readAll();
  // The reply's first line goes along as detail for the refused message.
  if (AnswerComplete()) Finish(Judge(FTarget.Type, FAnswer), QString::fromUtf8(FAnswer.left(FAnswer.indexOf('\n')).trimmed()));
}

void TWizardConnectionTest::OnClosedOrFailed() {
  // Nothing to do when the socket is already cleared by Abort.
  if (!FSocket) return;
  FAnswer += FSocket->readAll();
  // A failure before connecting means no server; the socket's error becomes the text shown in the
  // message.
  if (!FConnected) {
    Finish(vNoServer, TSocketErrorText::Reason(FSocket->error()));
    return;
  }
  // Closed by the server: judge what it said before (nothing at all from a
  // SHOUTcast port means a refused password).
  const QString first = QString::fromUtf8(FAnswer.left(FAnswer.indexOf('\n')).trimmed());
  // An Icecast close with no reply is refused with a fixed note; from SHOUTcast, Judge turns an
  // empty reply into a wrong password.
  if (FAnswer.isEmpty() && FTarget.Type == 0)
    Finish(vRefused, QStringLiteral("（返答なしで切断されました）"));
  else
    Finish(Judge(FTarget.Type, FAnswer), first);
}

// One verdict for both waits, whether still connecting or waiting for the reply.
void TWizardConnectionTest::OnTimeout() { Finish(vNoAnswer, QString()); }

void TWizardConnectionTest::Finish(TVerdict verdict, const QString& detail) {
  // Abort runs before the emit, so a Finished handler may call Start again; FTarget is left
  // untouched for Explain.
  Abort();
  emit Finished(verdict, Explain(verdict, FTarget, detail));
}
