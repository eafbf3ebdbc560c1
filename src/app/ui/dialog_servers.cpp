/*
 * Edits the station's broadcast servers in a grid with one row per slot, from 1 to
 * TStationServer::kSlots, each row's widgets kept in a TRow. Load fills every row from the model
 * through TStationServer::Read when the dialog is built. OK runs Apply, which checks all rows
 * first and writes only if every row passes, so a refused OK leaves the model unchanged. Row 1
 * mirrors the General page's server: only its TLS, method and pin choices are written from here.
 */
#include "app/ui/dialog_servers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/station_server.h"
#include "app/station_model.h"

namespace {

// Joins the slot's section name and the field key with a slash, e.g. Section(2) + "/Port". Apply
// writes every value under keys built this way.
QString Id(int slot, const char* key) {
  return TStationServer::Section(slot) + QLatin1Char('/') + QLatin1String(key);
}

}  // namespace

TDialogServers::TDialogServers(TStationModel& model, QWidget* parent) : QDialog(parent), FModel(model) {
  setWindowTitle(QStringLiteral("送信先サーバー"));
  auto* grid = new QGridLayout;
  const QStringList heads = {QStringLiteral("使う"),     QStringLiteral("サーバー"), QStringLiteral("ポート"),
                             QStringLiteral("種類"),     QStringLiteral("マウント"), QStringLiteral("パスワード"),
                             QStringLiteral("TLS"),      QStringLiteral("方式"),     QStringLiteral("証明書の固定")};
  for (int c = 0; c < heads.size(); ++c) grid->addWidget(new QLabel(heads[c], this), 0, c);
  // Slot numbers double as grid rows because row 0 holds the headings; Rows[slot - 1] is always
  // that slot's TRow.
  for (int slot = 1; slot <= TStationServer::kSlots; ++slot) {
    TRow r;
    r.Enabled = new QCheckBox(QString::number(slot), this);
    r.Server = new QLineEdit(this);
    r.Server->setMinimumWidth(170);
    r.Port = new QSpinBox(this);
    r.Port->setRange(1, 65535);
    r.Type = new QComboBox(this);
    r.Type->addItems({QStringLiteral("Icecast 2"), QStringLiteral("SHOUTcast")});
    r.Mount = new QLineEdit(this);
    r.Mount->setPlaceholderText(slot == 1 ? QString() : QStringLiteral("番組と同じ"));
    r.Mount->setMinimumWidth(110);
    r.Password = new QLineEdit(this);
    r.Password->setEchoMode(QLineEdit::Password);
    r.Tls = new QCheckBox(this);
    r.Tls->setToolTip(QStringLiteral("TLS で接続します（サーバー側で TLS のポートを用意してください）"));
    r.Method = new QComboBox(this);
    r.Method->addItems({QStringLiteral("自動"), QStringLiteral("PUT"), QStringLiteral("SOURCE")});
    r.Method->setToolTip(QStringLiteral("Icecast への送り方。自動は PUT を試し、通じなければ SOURCE で送ります"));
    r.KeepPin = new QCheckBox(this);
    // Only the first six cells of row 1 are locked. TLS, method and pin stay editable, matching
    // the three values Apply writes for slot 1.
    if (slot == 1) {
      // Edited on the General page: shown here so the list is complete.
      for (QWidget* w : {static_cast<QWidget*>(r.Enabled), static_cast<QWidget*>(r.Server),
                         static_cast<QWidget*>(r.Port), static_cast<QWidget*>(r.Type),
                         static_cast<QWidget*>(r.Mount), static_cast<QWidget*>(r.Password)}) {
        w->setEnabled(false);
        w->setToolTip(QStringLiteral("ジェネラルのサーバーです。ジェネラルのページで変更します"));
      }
    }
    const QList<QWidget*> cells = {r.Enabled, r.Server, r.Port, r.Type, r.Mount, r.Password, r.Tls, r.Method, r.KeepPin};
    for (int c = 0; c < cells.size(); ++c) grid->addWidget(cells[c], slot, c);
    Rows << r;
  }
  LabelError = new QLabel(this);
  LabelError->setStyleSheet(QStringLiteral("color: #b00020;"));
  LabelError->setWordWrap(true);
  auto* note = new QLabel(QStringLiteral("同じ放送をチェックしたすべてのサーバーへ送ります。どれかがつながらなくても、"
                                         "ほかのサーバーと録音は続き、そのサーバーだけがつなぎ直します。"),
                          this);
  note->setWordWrap(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // The dialog closes only when Apply succeeds; otherwise it stays open with the message shown and
  // the offending server box focused.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (Apply()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* all = new QVBoxLayout(this);
  all->addWidget(note);
  all->addLayout(grid);
  all->addWidget(LabelError);
  all->addWidget(buttons);
  Load();
}

void TDialogServers::Load() {
  for (int slot = 1; slot <= Rows.size(); ++slot) {
    const TStationServer e = TStationServer::Read(FModel.Values(), slot);
    TRow& r = Rows[slot - 1];
    r.Enabled->setChecked(e.Enabled);
    r.Server->setText(e.Server);
    // A stored port outside 1–65535 is shown at the nearest end, e.g. 0 as 1 and 70000 as 65535.
    // For slots 2 and up, OK then writes that shown value back.
    r.Port->setValue(std::clamp(e.Port, 1, 65535));
    r.Type->setCurrentIndex(e.Type);
    r.Mount->setText(e.Mount);
    r.Password->setText(e.Password);
    r.Tls->setChecked(e.Tls);
    r.Method->setCurrentIndex(e.Method);
    // The pin box is checked and enabled only when a pin is stored. With none, the box stays
    // unchecked and disabled, and the empty pin Apply writes for it changes nothing.
    r.KeepPin->setChecked(!e.Pin.isEmpty());
    r.KeepPin->setEnabled(!e.Pin.isEmpty());
    r.KeepPin->setToolTip(e.Pin.isEmpty() ? QStringLiteral("固定した証明書はありません")
                                          : QStringLiteral("SHA-256: %1\nチェックを外すと固定を解除します").arg(e.Pin));
  }
}

// Works in two passes: every enabled row from slot 2 up is checked before anything is written. For
// example, slot 3 checked with only spaces as its server sets the message for 3 and returns false,
// and no key is written. Slot 1 is not checked because its server is edited on the General page.
bool TDialogServers::Apply() {
  for (int slot = 2; slot <= Rows.size(); ++slot) {
    const TRow& r = Rows[slot - 1];
    if (r.Enabled->isChecked() && r.Server->text().trimmed().isEmpty()) {
      LabelError->setText(QStringLiteral("サーバー %1: サーバー名を入力するか、「使う」のチェックを外してください。").arg(slot));
      r.Server->setFocus();
      return false;
    }
  }
  for (int slot = 1; slot <= Rows.size(); ++slot) {
    const TRow& r = Rows[slot - 1];
    // For slot 1 the connection fields are left as the General page stored them; only TLS, method
    // and pin are written.
    if (slot > 1) {
      FModel.SetValue(Id(slot, "Enabled"), r.Enabled->isChecked());
      FModel.SetValue(Id(slot, "Server"), r.Server->text().trimmed());
      FModel.SetValue(Id(slot, "Port"), r.Port->value());
      FModel.SetValue(Id(slot, "Type"), r.Type->currentIndex());
      // The server and mount are stored trimmed, but the password is stored as typed, spaces
      // included.
      FModel.SetValue(Id(slot, "Mount"), r.Mount->text().trimmed());
      FModel.SetValue(Id(slot, "Password"), r.Password->text());
    }
    FModel.SetValue(Id(slot, "Tls"), r.Tls->isChecked());
    FModel.SetValue(Id(slot, "Method"), r.Method->currentIndex());
    // A checked box leaves the stored pin untouched; only an unchecked box writes an empty pin.
    if (!r.KeepPin->isChecked()) FModel.SetValue(Id(slot, "Pin"), QString());
  }
  // Removes any message left by an earlier refused OK once all rows have been written.
  LabelError->clear();
  return true;
}
