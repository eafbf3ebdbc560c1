/*
 * Exposes TRemoteCommands on a D-Bus connection. Register first exports this object's slots and
 * signals at kPath and then claims the bus name. CopyData forwards each call to Execute and turns
 * a missing result into an error reply. The destructor withdraws both the object and the name, but
 * only after a successful Register, and Notify from the commands is re-emitted as SongEnd.
 */
#include "audio/remote_control_service.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusReply>
#include <cstdio>

#include "audio/remote_commands.h"

TRemoteControlService::TRemoteControlService(TRemoteCommands& commands, QDBusConnection bus, QObject* parent)
    : QObject(parent), FCommands(commands), FBus(std::move(bus)) {
  connect(&commands, &TRemoteCommands::Notify, this, [this](uint32_t handle) { emit SongEnd(handle); });
}

TRemoteControlService::~TRemoteControlService() {
  if (!FRegistered) return;
  FBus.unregisterService(kService);
  FBus.unregisterObject(kPath);
}

bool TRemoteControlService::Register() {
  if (!FBus.isConnected()) {
    FError = FBus.lastError().message();
    return false;
  }
  if (!FBus.registerObject(kPath, this,
                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)) {
    FError = FBus.lastError().message();
    return false;
  }
  // Asked through the bus daemon's interface: a name already owned by another
  // connection is an answer, not an error, and registerService() would turn
  // it into a failure without any text.
  const QString name = QString::fromLatin1(kService);
  QDBusConnectionInterface* daemon = FBus.interface();
  if (daemon) {
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = daemon->registerService(
        name, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    // DontQueueService refuses a taken name at once instead of waiting in line for it, and
    // DontAllowReplacement keeps another program from taking the name later.
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
      FRegistered = true;
      return true;
    }
    FError = reply.isValid() ? QStringLiteral("D-Bus の名前 %1 は別のプログラム（すでに起動している Tavirel "
                                              "など）が使っています。このプログラムはリモート操作を受け付けません。")
                                   .arg(name)
                             : reply.error().message();
  }
  // Reached when the bus offers no daemon interface, which leaves no reply text to report.
  if (FError.isEmpty()) FError = QStringLiteral("D-Bus の名前 %1 を登録できませんでした。").arg(name);
  // The object was exported before the name was tried, so it is withdrawn when the name could not
  // be had.
  FBus.unregisterObject(kPath);
  return false;
}

qlonglong TRemoteControlService::CopyData(uint command, const QByteArray& data) {
  try {
    if (const auto result = FCommands.Execute(command, data)) return *result;
    // calledFromDBus is false for a direct call, which then gets only the 0 return.
    if (calledFromDBus())
      sendErrorReply(QDBusError::InvalidArgs,
                     FCommands.Refusal().isEmpty()
                         ? QStringLiteral("command %1: the data does not hold the command's argument").arg(command)
                         : FCommands.Refusal());
    if (!FCommands.Refusal().isEmpty())
      std::fprintf(stderr, "tavirel: remote control: %s\n", qPrintable(FCommands.Refusal()));
  } catch (...) {
    if (calledFromDBus())
      sendErrorReply(QDBusError::Failed, QStringLiteral("command %1 failed").arg(command));
  }
  return 0;
}
