#include "audio/remote_control_service.h"

#include <QDBusConnectionInterface>
#include <QDBusError>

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
  if (!FBus.registerService(kService)) {
    FError = FBus.lastError().message();
    FBus.unregisterObject(kPath);
    return false;
  }
  FRegistered = true;
  return true;
}

qlonglong TRemoteControlService::CopyData(uint command, const QByteArray& data) {
  try {
    if (const auto result = FCommands.Execute(command, data)) return *result;
    if (calledFromDBus())
      sendErrorReply(
          QDBusError::InvalidArgs,
          QStringLiteral("command %1: the data does not hold the command's argument").arg(command));
  } catch (...) {
    if (calledFromDBus())
      sendErrorReply(QDBusError::Failed, QStringLiteral("command %1 failed").arg(command));
  }
  return 0;
}
