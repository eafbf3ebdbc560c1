#pragma once
// The station's settings as the program holds them while it runs: one value
// for every key of the settings table, in the representation the controls use
// (positions, flags, texts). The settings store loads into it and saves from
// it; the broadcast core turns its values into behaviour; windows and the
// D-Bus station interface show it and send changes to it. Widget-free.
// Main thread.

#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>

#include "app/settings_keys.h"

class TStationModel : public QObject {
  Q_OBJECT
 public:
  // Every key at its default.
  explicit TStationModel(QObject* parent = nullptr);

  // The value of `id` ("Section/Key"); an id the table does not know stops
  // the program (a misspelled id must never pass silently).
  QVariant Value(const QString& id) const;
  int Int(const QString& id) const { return Value(id).toInt(); }
  bool Bool(const QString& id) const { return Value(id).toBool(); }
  QString Text(const QString& id) const { return Value(id).toString(); }

  // Sets one value. False for an unknown id or a value that is not of the
  // key's type ("maybe" is no flag, 1e12 no position); the model keeps what
  // it had then. A value equal to the current one changes nothing and emits
  // nothing, which is what keeps two-way bindings free of loops.
  bool SetValue(const QString& id, const QVariant& value);
  // Every value at once (a loaded file): each is checked as SetValue does,
  // and a value that fails keeps the key's default.
  void Assign(const TSettingsValues& values);
  const TSettingsValues& Values() const { return FValues; }

  // `value` as key `key` holds it, or nothing when it is not of that type.
  static std::optional<QVariant> Coerce(const TSettingKey& key, const QVariant& value);
  // The key's default as the model holds it.
  static QVariant DefaultOf(const TSettingKey& key);

 signals:
  void Changed(const QString& id, const QVariant& value);

 private:
  TSettingsValues FValues;
};
