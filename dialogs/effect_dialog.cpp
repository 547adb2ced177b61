#include "dialogs/effect_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <type_traits>
#include <variant>

#include "dialogs/number_box.h"
#include "dialogs/ui_prompts.h"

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

// A label above a box: a sunken, centred text.
QLabel* MakeLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

}  // namespace

ColorSwatch::ColorSwatch(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setFixedSize(48, 22);
  setAutoFillBackground(true);
  SetColor(Qt::white);
}

void ColorSwatch::SetColor(const QColor& color) {
  color_ = color;
  QPalette p = palette();
  p.setColor(QPalette::Window, color);
  setPalette(p);
}

QColor SettingsToQColor(uint32_t color, const QPalette& palette) {
  if (color == ColorWindowText) return palette.color(QPalette::WindowText);
  return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

uint32_t QColorToSettings(const QColor& color) {
  return uint32_t(color.red()) | uint32_t(color.green()) << 8 | uint32_t(color.blue()) << 16;
}

EffectDialog::EffectDialog(const EffectInfo& info, QWidget* parent, bool arrange)
    : QDialog(parent, Qt::Tool), info_(info) {
  setObjectName(Q(info.dialogClass));
  setWindowTitle(Q(info.dialogCaption));
  setAccessibleName(Q(info.dialogCaption));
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
  for (const EffectParam& p : info_.params)
    if (p.control != nullptr) controls_.push_back(MakeControl(p));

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

  for (const Control& c : controls_) {
    if (c.choices != nullptr)
      connect(c.choices, &QButtonGroup::idToggled, this, [this] { ApplyEnabling(); });
    if (c.check != nullptr) connect(c.check, &QCheckBox::toggled, this, [this] { ApplyEnabling(); });
    if (c.list != nullptr)
      connect(c.list, &QComboBox::currentIndexChanged, this, [this] { ApplyEnabling(); });
  }
  // Connected after the vector is complete: the lambdas keep the address of the element.
  for (const Control& c : controls_) {
    if (c.param->controlKind == ControlKind::Colour)
      connect(c.button, &QPushButton::clicked, this, [this, &c] { ColorButtonClick(c); });
    if (c.param->controlKind == ControlKind::Font)
      connect(c.button, &QPushButton::clicked, this, [this] { FontButtonClick(); });
  }
}

EffectDialog::Control EffectDialog::MakeControl(const EffectParam& p) {
  Control c;
  c.param = &p;
  c.cell = new QWidget(this);
  auto* cell = new QVBoxLayout(c.cell);
  cell->setContentsMargins(0, 0, 0, 0);
  const QString name = Q(p.control);
  const QString label = Q(p.label);
  QWidget* focus = nullptr;
  switch (p.controlKind) {
    case ControlKind::NumberBox: {
      c.box = new NumberBox(c.cell);
      c.box->SetKind(p.kind == ParamKind::Real ? NumberBox::Kind::Real : NumberBox::Kind::Whole);
      c.box->SetArrowRange(p.arrows.min, p.arrows.max);
      c.box->SetLabel(label);
      c.box->setObjectName(name);
      focus = c.box->Edit();
      break;
    }
    case ControlKind::Text: {
      c.text = new QLineEdit(c.cell);
      c.text->setObjectName(name);
      c.text->setAccessibleName(label);
      c.wide = true;
      focus = c.text;
      break;
    }
    case ControlKind::DropDown: {
      c.list = new QComboBox(c.cell);
      c.list->setObjectName(name);
      c.list->setAccessibleName(label);
      for (const std::string& item : *p.choices) c.list->addItem(QString::fromStdString(item));
      focus = c.list;
      break;
    }
    case ControlKind::Check: {
      c.check = new QCheckBox(label, c.cell);
      c.check->setObjectName(name);
      c.check->setAccessibleName(label);
      c.wide = true;
      break;
    }
    case ControlKind::RadioGroup: {
      c.group = new QGroupBox(label, c.cell);
      c.group->setObjectName(name);
      c.group->setAccessibleName(label);
      c.choices = new QButtonGroup(c.group);
      auto* grid = new QGridLayout(c.group);
      // Items fill the first column from the top, then the next.
      const int count = int(p.choices->size());
      const int columns = std::max(1, p.columns);
      const int perColumn = (count + columns - 1) / columns;
      for (int i = 0; i < count; ++i) {
        auto* radio = new QRadioButton(QString::fromStdString((*p.choices)[size_t(i)]), c.group);
        radio->setAccessibleName(radio->text());
        c.choices->addButton(radio, i);
        grid->addWidget(radio, i % perColumn, i / perColumn);
      }
      c.wide = true;
      break;
    }
    case ControlKind::Colour: {
      auto* row = new QHBoxLayout;
      c.swatch = new ColorSwatch(c.cell);
      c.swatch->setObjectName(name);
      c.swatch->setAccessibleName(label.isEmpty() ? tr("Color") : label);
      c.button = new QPushButton(tr("Color"), c.cell);
      c.button->setObjectName(QStringLiteral("ColorButton"));
      c.button->setAccessibleName(tr("Color"));
      row->addWidget(c.swatch);
      row->addWidget(c.button);
      row->addStretch();
      if (!label.isEmpty()) {
        c.label = MakeLabel(label, c.cell);
        c.label->setBuddy(c.button);
        cell->addWidget(c.label);
      }
      cell->addLayout(row);
      break;
    }
    case ControlKind::Font: {
      c.button = new QPushButton(label, c.cell);
      c.button->setObjectName(name);
      c.button->setAccessibleName(label);
      auto* row = new QHBoxLayout;
      row->addWidget(c.button);
      row->addStretch();
      cell->addLayout(row);
      c.wide = true;
      break;
    }
  }
  if (focus != nullptr) {
    c.label = MakeLabel(label, c.cell);
    c.label->setBuddy(focus);
    cell->addWidget(c.label);
    cell->addWidget(c.box != nullptr ? static_cast<QWidget*>(c.box) : focus);
  } else if (c.check != nullptr) {
    cell->addWidget(c.check);
  } else if (c.group != nullptr) {
    cell->addWidget(c.group);
  }
  if (c.label != nullptr) c.label->setObjectName(name + QStringLiteral("Label"));
  cell->addStretch();
  return c;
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
  std::vector<const Control*> cells;
  for (const Control& c : controls_) cells.push_back(&c);
  return cells;
}

const EffectDialog::Control* EffectDialog::ControlOf(const char* key) const {
  for (const Control& c : controls_)
    if (std::string(c.param->key) == key) return &c;
  return nullptr;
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
  for (const Control& c : controls_) {
    FieldRef field = c.param->field(held_);
    if (c.box != nullptr) {
      if (auto* real = std::get_if<double*>(&field)) c.box->ShowReal(**real);
      else c.box->ShowWhole(*std::get<int*>(field));
    } else if (c.text != nullptr) {
      c.text->setText(QString::fromStdString(*std::get<std::string*>(field)));
    } else if (c.list != nullptr) {
      c.list->setCurrentIndex(*std::get<int*>(field));
    } else if (c.choices != nullptr) {
      QAbstractButton* button = c.choices->button(*std::get<int*>(field));
      if (button != nullptr) {
        button->setChecked(true);
      } else if (QAbstractButton* checked = c.choices->checkedButton()) {
        // A held index outside the group selects nothing.
        c.choices->setExclusive(false);
        checked->setChecked(false);
        c.choices->setExclusive(true);
      }
    } else if (c.check != nullptr) {
      c.check->setChecked(*std::get<bool*>(field));
    } else if (c.swatch != nullptr) {
      c.swatch->SetColor(SettingsToQColor(*std::get<uint32_t*>(field), palette()));
    }
  }
  ApplyEnabling();
}

void EffectDialog::ReadChoicesInto(ConversionSettings& into) const {
  for (const Control& c : controls_) {
    FieldRef field = c.param->field(into);
    if (c.text != nullptr) *std::get<std::string*>(field) = c.text->text().toStdString();
    else if (c.list != nullptr) *std::get<int*>(field) = c.list->currentIndex();
    else if (c.choices != nullptr) *std::get<int*>(field) = c.choices->checkedId();
    else if (c.check != nullptr) *std::get<bool*>(field) = c.check->isChecked();
    else if (c.swatch != nullptr) *std::get<uint32_t*>(field) = QColorToSettings(c.swatch->Color());
  }
}

void EffectDialog::OKClick() {
  ReadChoicesInto(held_);
  bool accepted = true;
  for (const Control& c : controls_) {
    if (c.box == nullptr) continue;
    FieldRef field = c.param->field(held_);
    if (auto* real = std::get_if<double*>(&field)) {
      if (!ReadNumberBox(c.box, **real)) {
        c.box->ShowReal(**real);
        accepted = false;
      }
    } else if (!ReadNumberBox(c.box, *std::get<int*>(field))) {
      c.box->ShowWhole(*std::get<int*>(field));
      accepted = false;
    }
  }
  if (accepted) accept();
}

void EffectDialog::ApplyEnabling() {
  ConversionSettings shown = held_;
  ReadChoicesInto(shown);
  for (const Control& c : controls_) {
    // Resize's width and height step as percentages in percent mode.
    if (c.box != nullptr && c.param->otherRange.when.key != nullptr) {
      const IntRange arrows = ArrowRange(info_.params, *c.param, shown);
      c.box->SetArrowRange(arrows.min, arrows.max);
    }
    if (c.param->enabledWhen.key == nullptr) continue;
    bool enabled = IsParamEnabled(info_.params, *c.param, shown);
    // The label, the box with its arrows, or the colour button.
    if (c.label != nullptr) c.label->setEnabled(enabled);
    for (QWidget* w : {static_cast<QWidget*>(c.box), static_cast<QWidget*>(c.button),
                       static_cast<QWidget*>(c.check), static_cast<QWidget*>(c.list),
                       static_cast<QWidget*>(c.group), static_cast<QWidget*>(c.text)})
      if (w != nullptr) w->setEnabled(enabled);
  }
}

void EffectDialog::ColorButtonClick(const Control& control) {
  std::optional<QColor> chosen = Prompts().Color(this, control.swatch->Color());
  if (!chosen || !chosen->isValid()) return;
  control.swatch->SetColor(*chosen);
  ColorChosen(control, *chosen);
}

void EffectDialog::ColorChosen(const Control&, const QColor&) {}
