#include "app/about_box.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/program_files.h"

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(tr("About"));
  setAccessibleName(tr("About"));
  setModal(true);
  setFixedSize(298, 213);

  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("Panel"));
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setLineWidth(1);

  auto* icon = new QLabel(panel);
  icon->setObjectName(QStringLiteral("ProgramIcon"));
  icon->setAccessibleName(tr("Program icon"));
  icon->setPixmap(ProgramIcon().pixmap(64, 64));
  auto* product = new QLabel(tr("Quillmark Tessaly"), panel);
  product->setObjectName(QStringLiteral("ProductName"));
  product->setAccessibleName(product->text());
  QFont big = product->font();
  big.setPointSizeF(big.pointSizeF() * 1.4);
  big.setBold(true);
  product->setFont(big);
  version_ = new QLabel(tr("Version %1").arg(QLatin1String(kVersionText)), panel);
  version_->setObjectName(QStringLiteral("Version"));
  version_->setAccessibleName(version_->text());

  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(12, 12, 12, 12);
  grid->setHorizontalSpacing(14);
  grid->setRowStretch(0, 1);
  grid->addWidget(icon, 1, 0, 2, 1, Qt::AlignVCenter);
  grid->addWidget(product, 1, 1);
  grid->addWidget(version_, 2, 1);
  grid->setRowStretch(3, 1);
  grid->setColumnStretch(1, 1);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
  ok->setObjectName(QStringLiteral("OKButton"));
  ok->setText(tr("OK"));
  ok->setAccessibleName(tr("OK"));
  ok->setDefault(true);
  buttons->setCenterButtons(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addWidget(panel, 1);
  layout->addWidget(buttons);
}
