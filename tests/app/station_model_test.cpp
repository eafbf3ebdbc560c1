// The station model: every settings key lives in it with a value of its own
// type, survives model → file → fresh model, refuses values of another type,
// and signals only real changes; controls bound to it follow it both ways.
#include "app/station_model.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>

#include "app/settings_binder.h"
#include "app/settings_store.h"
#include "support/widget_app.h"

namespace {

// A value different from the key's default, of the type the model holds.
QVariant OtherValue(const TSettingKey& k, int n) {
  const QVariant def = TStationModel::DefaultOf(k);
  switch (k.type) {
    case TSettingType::Text:
      return QStringLiteral("値%1 ほし=#[x]").arg(n);
    case TSettingType::Integer:
    case TSettingType::Float:
      return def.toInt() + 7 + n;
    case TSettingType::Boolean:
      return !def.toBool();
    case TSettingType::DateTime:
      return QDateTime(QDate(2026, 12, 12), QTime(13, 52, 8));
  }
  return {};
}

TEST(StationModel, EveryKeyIsUniqueAndSurvivesModelFileModel) {
  QSet<QString> ids;
  for (const TSettingKey& k : SettingKeys()) {
    EXPECT_FALSE(ids.contains(k.Id())) << qPrintable(k.Id());
    ids.insert(k.Id());
  }

  TStationModel model;
  int n = 0;
  for (const TSettingKey& k : SettingKeys()) {
    ASSERT_TRUE(model.SetValue(k.Id(), OtherValue(k, n++))) << qPrintable(k.Id());
    EXPECT_NE(model.Value(k.Id()), TStationModel::DefaultOf(k)) << qPrintable(k.Id());
  }
  QTemporaryDir dir;
  ASSERT_TRUE(TSettingsStore(dir.path(), true).Save(model.Values()));
  // A copy of the file, read by a store of its own.
  QTemporaryDir other;
  ASSERT_TRUE(QFile::copy(dir.filePath("settings.ini"), other.filePath("settings.ini")));
  TStationModel fresh;
  fresh.Assign(TSettingsStore(other.path(), false).Load());
  for (const TSettingKey& k : SettingKeys())
    EXPECT_EQ(fresh.Value(k.Id()), model.Value(k.Id())) << qPrintable(k.Id());
}

TEST(StationModel, ValuesOfAnotherTypeAreRefusedAndTheOldValueStays) {
  struct Case {
    const char* id;
    QVariant value;
    bool accepted;
    QVariant held;  // what the model holds afterwards
  } cases[] = {
      {"Program/Public", QStringLiteral("maybe"), false, true},
      {"Program/Public", QStringLiteral("false"), true, false},
      {"Program/Public", 0, true, false},
      {"Program/Public", 2, false, true},
      {"Server/Port", 1e12, false, 8000},
      {"Server/Port", QStringLiteral("80x"), false, 8000},
      {"Server/Port", 2.5, false, 8000},
      {"Server/Port", QStringLiteral(" 8010 "), true, 8010},
      {"Server/Port", true, false, 8000},
      {"Program/Title", 12, false, QString()},
      {"Program/Title", QByteArray("夜"), true, QStringLiteral("夜")},
      {"Twitter/LoginDate", QStringLiteral("yesterday"), false, QVariant()},
      {"No/SuchKey", 1, false, QVariant()},
  };
  for (const Case& c : cases) {
    TStationModel model;
    const QString id = QString::fromLatin1(c.id);
    EXPECT_EQ(model.SetValue(id, c.value), c.accepted) << c.id << " " << qPrintable(c.value.toString());
    if (c.held.isValid()) {
      EXPECT_EQ(model.Value(id), c.held) << c.id;
    }
  }
  // A loaded file's damaged value keeps the default, the others load.
  TStationModel model;
  model.Assign({{"Server/Port", QStringLiteral("x")}, {"Program/Title", QStringLiteral("題")}});
  EXPECT_EQ(model.Int("Server/Port"), 8000);
  EXPECT_EQ(model.Text("Program/Title"), QStringLiteral("題"));
}

TEST(StationModel, OnlyARealChangeIsSignalled) {
  TStationModel model;
  QSignalSpy changed(&model, &TStationModel::Changed);
  EXPECT_TRUE(model.SetValue("Server/Port", 8000));  // the default: nothing changes
  EXPECT_TRUE(model.SetValue("Server/Port", 8001));
  EXPECT_TRUE(model.SetValue("Server/Port", QStringLiteral("8001")));
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(changed[0][0].toString(), QStringLiteral("Server/Port"));
  EXPECT_EQ(changed[0][1].toInt(), 8001);

  TSettingsValues loaded = model.Values();
  loaded.insert("Program/Title", QStringLiteral("a"));
  model.Assign(loaded);
  EXPECT_EQ(changed.size(), 2);  // only the title changed
}

TEST(SettingsBinder, ControlsAndTheModelFollowEachOther) {
  testenv::WidgetApp();
  TStationModel model;
  ASSERT_TRUE(model.SetValue("Server/Port", 8010));
  QSpinBox port;
  port.setRange(1, 9999);
  QCheckBox mute;
  TSettingsBinder binder(model);
  binder.Bind(
      "Server/Port", [&] { return QVariant(port.value()); },
      [&](const QVariant& v) { port.setValue(v.toInt()); }, &port, &QSpinBox::valueChanged);
  binder.Bind(
      "LiveSettings/Mute", [&] { return QVariant(mute.isChecked()); },
      [&](const QVariant& v) { mute.setChecked(v.toBool()); }, &mute, &QCheckBox::toggled);
  binder.Apply();
  EXPECT_EQ(port.value(), 8010);

  // The user's change reaches the model at once; a change made elsewhere
  // (another page, the bus) shows in the control.
  QSignalSpy changed(&model, &TStationModel::Changed);
  port.setValue(8020);
  EXPECT_EQ(model.Int("Server/Port"), 8020);
  mute.click();
  EXPECT_TRUE(model.Bool("LiveSettings/Mute"));
  ASSERT_TRUE(model.SetValue("LiveSettings/Mute", false));
  EXPECT_FALSE(mute.isChecked());
  EXPECT_EQ(changed.size(), 3) << "no echo goes back and forth";

  // A value the control cannot show: the model follows what it shows.
  ASSERT_TRUE(model.SetValue("Server/Port", 65000));
  EXPECT_EQ(port.value(), 9999);
  EXPECT_EQ(model.Int("Server/Port"), 9999);

  // Once unbound (the window is going), nothing reaches the controls.
  binder.Unbind();
  ASSERT_TRUE(model.SetValue("LiveSettings/Mute", true));
  EXPECT_FALSE(mute.isChecked());
}

TEST(SettingsBinderDeathTest, AnIdTheTableDoesNotKnowStopsTheProgram) {
  // A misspelled id would never load or save its control: it must not pass silently.
  TStationModel model;
  TSettingsBinder binder(model);
  binder.Bind("Server/Port", nullptr, nullptr);
  EXPECT_DEATH(binder.Bind("Server/Prot", nullptr, nullptr), "unknown settings id Server/Prot");
  EXPECT_DEATH(model.Value("Server/Prot"), "unknown settings id Server/Prot");
}

}  // namespace
