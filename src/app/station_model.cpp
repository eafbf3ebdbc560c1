/*
 * Holds one value per settings key, in the form the controls use. Values enter only through
 * Coerce, whose checks are strict. SetValue and Assign store a value and emit Changed only when it
 * differs from the held one. Defaults are the table's file defaults, converted by SettingToControl
 * and then coerced.
 */
#include "app/station_model.h"

#include <QDateTime>
#include <climits>
#include <cmath>

namespace {

// Bool is deliberately absent, so a flag never counts as a number.
bool IsNumber(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
      return true;
    default:
      return false;
  }
}

// Strings are trimmed and must parse as a whole int: " 12 " gives 12, while "12.5" is refused.
// Numbers must be finite, whole and within int range: 3.0 gives 3, while 1e12 or 2.5 is refused.
// Booleans are refused.
std::optional<int> StrictInt(const QVariant& v) {
  if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
    bool ok = false;
    const int i = v.toString().trimmed().toInt(&ok);
    return ok ? std::optional<int>(i) : std::nullopt;
  }
  if (v.typeId() == QMetaType::Bool || !IsNumber(v)) return std::nullopt;
  const double d = v.toDouble();
  if (!std::isfinite(d) || d != std::trunc(d) || d < INT_MIN || d > INT_MAX) return std::nullopt;
  return static_cast<int>(d);
}

// A flag accepts a bool, the strings "true"/"1"/"false"/"0" in any case, or a number exactly 0 or
// 1. "yes" or 2 gives nothing.
std::optional<bool> StrictBool(const QVariant& v) {
  if (v.typeId() == QMetaType::Bool) return v.toBool();
  if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
    const QString s = v.toString().trimmed().toLower();
    if (s == QLatin1String("true") || s == QLatin1String("1")) return true;
    if (s == QLatin1String("false") || s == QLatin1String("0")) return false;
    return std::nullopt;
  }
  if (IsNumber(v)) {
    const double d = v.toDouble();
    if (d == 0 || d == 1) return d == 1;
  }
  return std::nullopt;
}

}  // namespace

TStationModel::TStationModel(QObject* parent) : QObject(parent) {
  for (const TSettingKey& key : SettingKeys()) FValues.insert(key.Id(), DefaultOf(key));
}

QVariant TStationModel::DefaultOf(const TSettingKey& key) {
  const QVariant value = SettingToControl(key, key.fileDefault);
  // If the default itself fails coercion, the converted default is kept as is.
  return Coerce(key, value).value_or(value);
}

std::optional<QVariant> TStationModel::Coerce(const TSettingKey& key, const QVariant& value) {
  switch (key.type) {
    case TSettingType::Text:
      if (value.typeId() == QMetaType::QString) return value;
      if (value.typeId() == QMetaType::QByteArray) return QVariant(QString::fromUtf8(value.toByteArray()));
      return std::nullopt;
    case TSettingType::Integer:
    // A float setting is held as an integer control position, so a fractional value is refused.
    case TSettingType::Float:  // held as a control position
      if (const auto i = StrictInt(value)) return QVariant(*i);
      return std::nullopt;
    case TSettingType::Boolean:
      if (const auto b = StrictBool(value)) return QVariant(*b);
      return std::nullopt;
    case TSettingType::DateTime:
      if (value.typeId() == QMetaType::QDateTime) return value;
      if (value.typeId() == QMetaType::QString) {
        // Only ISO 8601 text is accepted, the same form the bus sends dates in.
        const QDateTime t = QDateTime::fromString(value.toString(), Qt::ISODate);
        if (t.isValid()) return QVariant(t);
      }
      return std::nullopt;
  }
  return std::nullopt;
}

QVariant TStationModel::Value(const QString& id) const {
  const auto it = FValues.constFind(id);
  // qFatal ends the program here.
  if (it == FValues.constEnd()) qFatal("tavirel: unknown settings id %s", qPrintable(id));
  return *it;
}

bool TStationModel::SetValue(const QString& id, const QVariant& value) {
  const TSettingKey* key = FindSettingKey(id);
  if (!key) return false;
  const auto coerced = Coerce(*key, value);
  if (!coerced) return false;
  // The key always exists: it passed FindSettingKey, and the constructor inserted every table key.
  QVariant& held = FValues[id];
  if (held == *coerced) return true;
  held = *coerced;
  emit Changed(id, held);
  return true;
}

// A key that is missing or fails coercion falls back to its default, not to its current value. Ids
// outside the table are ignored. Changed is emitted once per differing key, in table order.
void TStationModel::Assign(const TSettingsValues& values) {
  for (const TSettingKey& key : SettingKeys()) {
    const auto it = values.constFind(key.Id());
    const auto coerced = it == values.constEnd() ? std::nullopt : Coerce(key, *it);
    const QVariant next = coerced ? *coerced : DefaultOf(key);
    QVariant& held = FValues[key.Id()];
    if (held == next) continue;
    held = next;
    emit Changed(key.Id(), held);
  }
}
