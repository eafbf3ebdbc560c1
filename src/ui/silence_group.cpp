#include "ui/silence_group.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

TSilenceGroup::TSilenceGroup(QWidget* parent) : QGroupBox(QStringLiteral("無音の検出"), parent) {
  // 16-bit samples reach down to about -90 dBFS and digital silence reads as
  // -120, so anything below -90 means "digital silence only"; 0 would call
  // everything silence.
  SpinThreshold = new QSpinBox(this);
  SpinThreshold->setRange(-120, -1);
  SpinThreshold->setValue(-50);
  SpinThreshold->setToolTip(QStringLiteral("マスター出力のピークがこの値を下回ると無音とみなします"));
  SpinSeconds = new QSpinBox(this);
  SpinSeconds->setRange(1, 24 * 3600);
  SpinSeconds->setValue(30);
  SpinSeconds->setToolTip(QStringLiteral("無音がこの秒数続いたら、下で選んだ動作をします（放送中のみ）"));
  CheckWarn = new QCheckBox(QStringLiteral("警告する"), this);
  CheckWarn->setToolTip(QStringLiteral("ステータス欄とトレイの通知で知らせ、短い警告音を鳴らします"));
  CheckStopBroadcast = new QCheckBox(QStringLiteral("放送を止める"), this);
  CheckStopBroadcast->setToolTip(QStringLiteral("放送終了ボタンと同じく放送を終えます（再接続はしません）"));
  CheckStopRecording = new QCheckBox(QStringLiteral("録音を止める"), this);
  CheckStopRecording->setToolTip(QStringLiteral("保存中のファイルを閉じ、放送は続けます"));
  CheckStartOnSound = new QCheckBox(QStringLiteral("音が戻ったら放送を始める"), this);
  CheckStartOnSound->setToolTip(
      QStringLiteral("起動後の最初の音と、無音のあとに音が戻ったときに放送を開始します"));

  // Two rows, each as wide as it needs: the levels, then what to do.
  auto* rows = new QVBoxLayout(this);
  auto* levels = new QHBoxLayout;
  levels->addWidget(new QLabel(QStringLiteral("しきい値 (dBFS)"), this));
  levels->addWidget(SpinThreshold);
  levels->addSpacing(16);
  levels->addWidget(new QLabel(QStringLiteral("続いた秒数"), this));
  levels->addWidget(SpinSeconds);
  levels->addStretch(1);
  auto* actions = new QHBoxLayout;
  for (QCheckBox* box : {CheckWarn, CheckStopBroadcast, CheckStopRecording, CheckStartOnSound}) {
    actions->addWidget(box);
    actions->addSpacing(8);
  }
  actions->addStretch(1);
  rows->addLayout(levels);
  rows->addLayout(actions);
}
