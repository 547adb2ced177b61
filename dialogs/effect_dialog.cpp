#include "dialogs/effect_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <type_traits>
#include <variant>

namespace {

QString Q(const char* text) { return QString::fromUtf8(text != nullptr ? text : ""); }

// Copies one parameter's field between records (the accessors take mutable records; nothing is
// written to `from`).
void CopyField(const EffectParam& param, const ConversionSettings& from, ConversionSettings& to) {
  FieldRef source = param.field(const_cast<ConversionSettings&>(from));
  FieldRef target = param.field(to);
  std::visit(
      [&](auto* value) {
        using T = std::remove_pointer_t<decltype(value)>;
        *std::get<T*>(target) = *value;
      },
      source);
}

}  // namespace

EffectDialog::EffectDialog(const EffectInfo& info, QWidget* parent, bool arrange)
    : QDialog(parent, Qt::Tool), info_(info), controls_(info.params) {
  setObjectName(Q(info.dialogClass));
  setWindowTitle(TableText(info.dialogCaption));
  setAccessibleName(TableText(info.dialogCaption));
  setModal(true);
  Build();
  if (arrange) {
    auto* grid = new QGridLayout;
    ArrangeCells(grid, AllCells());
    body_->insertLayout(0, grid);
    // Only Add Text may be resized; the others keep the size their controls need.
    body_->setSizeConstraint(QLayout::SetFixedSize);
  }
}

void EffectDialog::Build() {
  body_ = new QVBoxLayout(this);
  controls_.AddAll(this, ControlLook::Dialog);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
  QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
  ok->setObjectName(QStringLiteral("OKButton"));
  ok->setText(tr("OK"));
  ok->setAccessibleName(tr("OK"));
  cancel->setObjectName(QStringLiteral("CancelButton"));
  cancel->setText(tr("Cancel"));
  cancel->setAccessibleName(tr("Cancel"));
  // OK closes only through OKClick, when every number was accepted.
  connect(ok, &QPushButton::clicked, this, &EffectDialog::OKClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  body_->addWidget(buttons);

  controls_.OnChange(this, [this] { ApplyEnabling(); });
  controls_.OnColorChosen(
      [this](const Control& control, const QColor& color) { ColorChosen(control, color); });
  controls_.OnFontButton(this, [this] { FontButtonClick(); });
}

void EffectDialog::ArrangeCells(QGridLayout* grid, const std::vector<const Control*>& cells) {
  int row = 0, column = 0;
  for (const Control* c : cells) {
    if (c->wide) {
      if (column != 0) ++row;
      grid->addWidget(c->cell, row++, 0, 1, 2);
      column = 0;
    } else {
      grid->addWidget(c->cell, row, column);
      if (++column == 2) {
        column = 0;
        ++row;
      }
    }
  }
}

std::vector<const EffectDialog::Control*> EffectDialog::AllCells() const {
  return controls_.All();
}

const EffectDialog::Control* EffectDialog::ControlOf(const char* key) const {
  return controls_.Of(key);
}

void EffectDialog::SetHeld(const ConversionSettings& from) {
  for (const EffectParam& p : info_.params) CopyField(p, from, held_);
}

void EffectDialog::CopyHeldTo(ConversionSettings& to) const {
  for (const EffectParam& p : info_.params) CopyField(p, held_, to);
}

void EffectDialog::Execute() {
  FormActivate();
  exec();
}

void EffectDialog::FormActivate() {
  controls_.Show(held_, OutOfRange::SelectNone);
  ApplyEnabling();
}

void EffectDialog::OKClick() {
  controls_.ReadChoices(held_);
  if (controls_.ReadNumbers(held_, DialogNumberCheck())) accept();
}

void EffectDialog::ApplyEnabling() {
  ConversionSettings shown = held_;
  controls_.ReadChoices(shown);
  controls_.ApplyEnabling(shown);
}

void EffectDialog::ColorChosen(const Control&, const QColor&) {}
