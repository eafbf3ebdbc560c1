#pragma once
// Every key of "settings.ini" in the order it is read and written, with its
// section, value type, file-side default and the conversion between the file
// and the control that holds the value.

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

// Control-side values by id "Section/Key" (see TSettingKey::Id).
using TSettingsValues = QHash<QString, QVariant>;

enum class TSettingType { Text, Integer, Boolean, Float, DateTime };

enum class TSettingConversion {
  None,
  Base64Text,     // file: Base64 of the UTF-8 text
  Token,          // file: the machine-bound token cipher
  Negate,         // control position = −value
  NegHundredths,  // control position = −round(value × 100); file = −position / 100
  NegTenths,      // control position = −round(value × 10); file = −position / 10
  Hundredths,     // control position = round(value × 100); file = position / 100
};

struct TSettingKey {
  QString section;
  QString key;
  TSettingType type;
  TSettingConversion conversion;
  QVariant fileDefault;         // in the file's representation
  bool runtimeDefault = false;  // the default is a current state the caller supplies

  QString Id() const { return section + QLatin1Char('/') + key; }
};

// The whole table, in file order.
const QList<TSettingKey>& SettingKeys();
// The key of `id` ("Section/Key"); null when the table has none.
const TSettingKey* FindSettingKey(const QString& id);
// Whether `id` ("Section/Key") is a key of the table.
bool IsSettingId(const QString& id);

// The file-side value as the control holds it, and back. Positions are ints,
// flags bools, texts QStrings, dates QDateTimes.
QVariant SettingToControl(const TSettingKey& key, const QVariant& fileValue);
QVariant SettingToFile(const TSettingKey& key, const QVariant& controlValue);
