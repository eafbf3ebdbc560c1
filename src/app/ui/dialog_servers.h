#pragma once
// "送信先サーバー": the servers a broadcast goes to. The first row is the
// General page's server (edited there; here only how it is reached); the
// further rows are switched on with their check box. OK writes the rows to
// the station model; an enabled row without a server name is refused.

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class TStationModel;

class TDialogServers : public QDialog {
  Q_OBJECT
 public:
  TDialogServers(TStationModel& model, QWidget* parent = nullptr);

  struct TRow {
    QCheckBox* Enabled;
    QLineEdit* Server;
    QSpinBox* Port;
    QComboBox* Type;
    QLineEdit* Mount;
    QLineEdit* Password;
    QCheckBox* Tls;
    QComboBox* Method;
    QCheckBox* KeepPin;  // the pinned certificate is kept (unchecked: forgotten)
  };
  QList<TRow> Rows;
  QLabel* LabelError;

  // Checks the rows and writes them to the model; false with LabelError set.
  bool Apply();

 private:
  void Load();
  TStationModel& FModel;
};
