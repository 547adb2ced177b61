#include "dialogs/param_controls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <variant>

#include "dialogs/number_box.h"
#include "dialogs/ui_prompts.h"

namespace {

QString Q(const char* text) { return QString::fromUtf8(text != nullptr ? text : ""); }

// An item of the parameter's list as the window shows it; output type names are no words.
QString ItemText(const EffectParam& p, const std::string& item) {
  return p.kind == ParamKind::OutputType ? QString::fromStdString(item) : TableText(item);
}

// A label above a box: a sunken, centred text.
QLabel* MakeSunkenLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// The group's items as radio buttons, filling the first column from the top, then the next.
// Button ids are the item indexes.
void FillRadioGroup(ParamControl& c, bool compact) {
  const EffectParam& p = *c.param;
  c.choices = new QButtonGroup(c.group);
  c.choices->setObjectName(Q(p.control));
  auto* grid = new QGridLayout(c.group);
  if (compact) {
    grid->setContentsMargins(6, 2, 6, 4);
    grid->setVerticalSpacing(0);
  }
  const int count = int(p.choices->size());
  const int columns = std::max(1, p.columns);
  const int perColumn = (count + columns - 1) / columns;
  for (int i = 0; i < count; ++i) {
    auto* radio = new QRadioButton(ItemText(p, (*p.choices)[size_t(i)]), c.group);
    radio->setObjectName(QStringLiteral("%1Item%2").arg(Q(p.control)).arg(i));
    radio->setAccessibleName(radio->text());
    c.choices->addButton(radio, i);
    grid->addWidget(radio, i % perColumn, i / perColumn);
  }
}

// The list or group index of a field: an output type by its place in the type list (-1 for
// none), every other choice by its number.
int IndexOf(const EffectParam& p, ConversionSettings& s) {
  FieldRef field = p.field(s);
  if (p.kind == ParamKind::OutputType) return OutputTypeIndex(*std::get<std::string*>(field));
  return FieldNumber(field);
}

void SetIndex(const EffectParam& p, ConversionSettings& s, int index) {
  FieldRef field = p.field(s);
  if (p.kind == ParamKind::OutputType) {
    const auto& names = OutputTypeNames();
    *std::get<std::string*>(field) =
        index >= 0 && index < int(names.size()) ? names[size_t(index)] : "";
    return;
  }
  SetFieldNumber(field, index);
}

}  // namespace

QString TableText(const char* text) {
  return text != nullptr && *text != '\0' ? QCoreApplication::translate("EffectTable", text)
                                          : QString();
}

QString TableText(const std::string& text) { return TableText(text.c_str()); }

QColor SettingsToQColor(uint32_t color, const QPalette& palette) {
  if (color == ColorWindowText) return palette.color(QPalette::WindowText);
  return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

uint32_t QColorToSettings(const QColor& color) {
  return uint32_t(color.red()) | uint32_t(color.green()) << 8 | uint32_t(color.blue()) << 16;
}

// ---- the swatch

ColorSwatch::ColorSwatch(QWidget* parent, Look look) : QFrame(parent), look_(look) {
  if (look_ == Look::Box) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setFixedSize(48, 22);
    setAutoFillBackground(true);
  } else {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumSize(32, 20);
  }
  ShowValue();
}

QColor ColorSwatch::Color() const { return SettingsToQColor(value_, palette()); }

void ColorSwatch::SetColor(const QColor& color) { SetValue(QColorToSettings(color)); }

void ColorSwatch::SetValue(uint32_t value) {
  value_ = value;
  ShowValue();
}

void ColorSwatch::ShowValue() {
  if (look_ == Look::Box) {
    QPalette p = palette();
    p.setColor(QPalette::Window, Color());
    setPalette(p);
  }
  update();
}

bool ColorSwatch::IsHatched() const { return look_ == Look::Bar && !isEnabled(); }

uint32_t ColorSwatch::ShownValue() const { return IsHatched() ? ColorWhite : value_; }

QSize ColorSwatch::sizeHint() const {
  return look_ == Look::Bar ? QSize(64, 20) : QFrame::sizeHint();
}

void ColorSwatch::paintEvent(QPaintEvent* event) {
  if (look_ == Look::Box) {
    QFrame::paintEvent(event);
    return;
  }
  QPainter painter(this);
  QRect r = rect().adjusted(0, 0, -1, -1);
  if (IsHatched())
    painter.fillRect(r, QBrush(Qt::white, Qt::BDiagPattern));
  else
    painter.fillRect(r, Color());
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawRect(r);
}

void ColorSwatch::changeEvent(QEvent* event) {
  // Hatched or solid with the enabled state; the box's colour with the palette.
  if (event->type() == QEvent::EnabledChange) update();
  QFrame::changeEvent(event);
}

// ---- the controls

QWidget* ParamControl::Main() const {
  for (QWidget* w : {static_cast<QWidget*>(box), static_cast<QWidget*>(check),
                     static_cast<QWidget*>(list), static_cast<QWidget*>(group),
                     static_cast<QWidget*>(text), static_cast<QWidget*>(button)})
    if (w != nullptr) return w;
  return swatch;
}

NumberCheck DialogNumberCheck() {
  return {[](NumberBox* box, int& value) { return ReadNumberBox(box, value); },
          [](NumberBox* box, double& value) { return ReadNumberBox(box, value); }, false};
}

ParamControl& ParamControls::Add(const EffectParam& p, QWidget* parent, ControlLook look) {
  controls_.push_back(std::make_unique<ParamControl>());
  ParamControl& c = *controls_.back();
  order_.push_back(&c);
  c.param = &p;
  const bool dialog = look == ControlLook::Dialog;
  const bool labelled = look != ControlLook::PageUnlabelled;
  QVBoxLayout* cell = nullptr;
  if (dialog) {
    c.cell = new QWidget(parent);
    cell = new QVBoxLayout(c.cell);
    cell->setContentsMargins(0, 0, 0, 0);
    parent = c.cell;
  }
  const QString name = Q(p.control);
  const QString label = TableText(p.label);
  QWidget* focus = nullptr;  // the widget a label names
  switch (p.controlKind) {
    case ControlKind::NumberBox:
      c.box = new NumberBox(parent);
      c.box->SetKind(p.kind == ParamKind::Real ? NumberBox::Kind::Real : NumberBox::Kind::Whole);
      c.box->SetArrowRange(p.arrows.min, p.arrows.max);
      c.box->SetLabel(label);
      c.box->setObjectName(name);
      focus = c.box->Edit();
      break;
    case ControlKind::Text:
      c.text = new QLineEdit(parent);
      c.text->setObjectName(name);
      c.text->setAccessibleName(label);
      c.wide = true;
      focus = c.text;
      break;
    case ControlKind::DropDown:
      c.list = new QComboBox(parent);
      c.list->setObjectName(name);
      c.list->setAccessibleName(label);
      for (const std::string& item : *p.choices) c.list->addItem(ItemText(p, item));
      focus = c.list;
      break;
    case ControlKind::Check:
      c.check = new QCheckBox(label, parent);
      c.check->setObjectName(name);
      c.check->setAccessibleName(label);
      c.wide = true;
      break;
    case ControlKind::RadioGroup:
      c.group = new QGroupBox(label, parent);
      c.group->setObjectName(name);
      c.group->setAccessibleName(label);
      FillRadioGroup(c, !dialog);
      c.wide = true;
      break;
    case ControlKind::Colour:
      c.swatch = new ColorSwatch(parent, dialog ? ColorSwatch::Look::Box : ColorSwatch::Look::Bar);
      c.swatch->setObjectName(name);
      c.button = new QPushButton(dialog || label.isEmpty() ? QObject::tr("Color") : label, parent);
      c.button->setObjectName(QStringLiteral("ColorButton"));
      c.button->setAccessibleName(c.button->text());
      if (dialog) {
        c.swatch->setAccessibleName(label.isEmpty() ? QObject::tr("Color") : label);
        auto* row = new QHBoxLayout;
        row->addWidget(c.swatch);
        row->addWidget(c.button);
        row->addStretch();
        if (!label.isEmpty()) {
          c.label = MakeSunkenLabel(label, c.cell);
          c.label->setBuddy(c.button);
          cell->addWidget(c.label);
        }
        cell->addLayout(row);
      } else {
        c.swatch->setAccessibleName(QObject::tr("%1 colour").arg(c.button->text()));
      }
      break;
    case ControlKind::Font:
      c.button = new QPushButton(label, parent);
      c.button->setObjectName(name);
      c.button->setAccessibleName(label);
      c.wide = true;
      if (dialog) {
        auto* row = new QHBoxLayout;
        row->addWidget(c.button);
        row->addStretch();
        cell->addLayout(row);
      }
      break;
  }
  if (focus != nullptr && labelled) {
    c.label = dialog ? MakeSunkenLabel(label, c.cell) : new QLabel(label, parent);
    c.label->setBuddy(focus);
  }
  if (c.label != nullptr) c.label->setObjectName(name + QStringLiteral("Label"));
  if (dialog) {
    if (focus != nullptr) {
      cell->addWidget(c.label);
      cell->addWidget(c.box != nullptr ? static_cast<QWidget*>(c.box) : focus);
    } else if (c.check != nullptr) {
      cell->addWidget(c.check);
    } else if (c.group != nullptr) {
      cell->addWidget(c.group);
    }
    cell->addStretch();
  }
  if (c.swatch != nullptr)
    QObject::connect(c.button, &QPushButton::clicked, c.button,
                     [this, &c] { ColorButtonClick(c); });
  return c;
}

void ParamControls::AddAll(QWidget* parent, ControlLook look) {
  for (const EffectParam& p : table_)
    if (p.control != nullptr) Add(p, parent, look);
}

const ParamControl* ParamControls::Of(const char* key) const {
  for (const ParamControl* c : order_)
    if (std::string(c->param->key) == key) return c;
  return nullptr;
}

void ParamControls::Show(const ConversionSettings& settings, OutOfRange outOfRange) const {
  ConversionSettings s = settings;  // the field accessors take a mutable record
  for (const ParamControl* c : order_) {
    const EffectParam& p = *c->param;
    FieldRef field = p.field(s);
    if (c->box != nullptr) {
      if (auto* real = std::get_if<double*>(&field)) c->box->ShowReal(**real);
      else c->box->ShowWhole(FieldNumber(field));
    } else if (c->text != nullptr) {
      c->text->setText(QString::fromStdString(*std::get<std::string*>(field)));
    } else if (c->list != nullptr) {
      int index = IndexOf(p, s);
      if (outOfRange == OutOfRange::Nearest && p.kind != ParamKind::OutputType)
        index = std::clamp(index, 0, c->list->count() - 1);
      c->list->setCurrentIndex(index >= 0 && index < c->list->count() ? index : -1);
    } else if (c->choices != nullptr) {
      int index = IndexOf(p, s);
      if (outOfRange == OutOfRange::Nearest)
        index = std::clamp(index, 0, int(c->choices->buttons().size()) - 1);
      if (QAbstractButton* button = c->choices->button(index)) {
        button->setChecked(true);
      } else if (QAbstractButton* checked = c->choices->checkedButton()) {
        // An index outside the group selects nothing.
        c->choices->setExclusive(false);
        checked->setChecked(false);
        c->choices->setExclusive(true);
      }
    } else if (c->check != nullptr) {
      c->check->setChecked(*std::get<bool*>(field));
    } else if (c->swatch != nullptr) {
      c->swatch->SetValue(*std::get<uint32_t*>(field));
    }
  }
}

void ParamControls::ReadChoices(ConversionSettings& into) const {
  for (const ParamControl* c : order_) {
    const EffectParam& p = *c->param;
    FieldRef field = p.field(into);
    if (c->text != nullptr) *std::get<std::string*>(field) = c->text->text().toStdString();
    else if (c->list != nullptr) SetIndex(p, into, c->list->currentIndex());
    else if (c->choices != nullptr) SetIndex(p, into, c->choices->checkedId());
    else if (c->check != nullptr) *std::get<bool*>(field) = c->check->isChecked();
    else if (c->swatch != nullptr) *std::get<uint32_t*>(field) = c->swatch->ShownValue();
  }
}

bool ParamControls::ReadNumbers(ConversionSettings& into, const NumberCheck& check) const {
  bool accepted = true;
  for (const ParamControl* c : order_) {
    if (c->box == nullptr) continue;
    FieldRef field = c->param->field(into);
    bool read;
    if (auto* real = std::get_if<double*>(&field)) {
      read = check.real(c->box, **real);
      if (!read && !check.stopAtFirst) c->box->ShowReal(**real);
    } else {
      int value = FieldNumber(field);
      read = check.whole(c->box, value);
      if (read) SetFieldNumber(field, value);
      else if (!check.stopAtFirst) c->box->ShowWhole(value);
    }
    if (!read && check.stopAtFirst) return false;
    accepted = accepted && read;
  }
  return accepted;
}

void ParamControls::ApplyEnabling(const ConversionSettings& shown) const {
  for (const ParamControl* c : order_) {
    const EffectParam& p = *c->param;
    // Resize's width and height step as percentages in percent mode.
    if (c->box != nullptr && p.otherRange.when.key != nullptr) {
      const IntRange arrows = ArrowRange(table_, p, shown);
      c->box->SetArrowRange(arrows.min, arrows.max);
    }
    if (!HasEnablingRule(p)) continue;
    const bool enabled = IsParamEnabled(table_, p, shown);
    for (QWidget* w : {static_cast<QWidget*>(c->label), static_cast<QWidget*>(c->box),
                       static_cast<QWidget*>(c->button), static_cast<QWidget*>(c->check),
                       static_cast<QWidget*>(c->list), static_cast<QWidget*>(c->group),
                       static_cast<QWidget*>(c->text), static_cast<QWidget*>(c->swatch)})
      if (w != nullptr) w->setEnabled(enabled);
  }
}

void ParamControls::OnChange(QObject* context, const std::function<void()>& changed) const {
  for (const ParamControl* c : order_) {
    if (c->choices != nullptr)
      QObject::connect(c->choices, &QButtonGroup::idToggled, context, [changed] { changed(); });
    if (c->check != nullptr)
      QObject::connect(c->check, &QCheckBox::toggled, context, [changed] { changed(); });
    if (c->list != nullptr)
      QObject::connect(c->list, &QComboBox::currentIndexChanged, context,
                       [changed] { changed(); });
  }
}

void ParamControls::OnColorChosen(
    const std::function<void(const ParamControl&, const QColor&)>& chosen) {
  colorChosen_ = chosen;
}

void ParamControls::OnFontButton(QObject* context, const std::function<void()>& font) const {
  for (const ParamControl* c : order_)
    if (c->param->controlKind == ControlKind::Font && c->button != nullptr)
      QObject::connect(c->button, &QPushButton::clicked, context, [font] { font(); });
}

void ParamControls::ColorButtonClick(const ParamControl& c) const {
  std::optional<QColor> chosen = Prompts().Color(c.button->window(), c.swatch->Color());
  if (!chosen || !chosen->isValid()) return;
  c.swatch->SetColor(*chosen);
  if (colorChosen_) colorChosen_(c, *chosen);
}
