#include "dialogs/number_box.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "convert/param_text.h"
#include "dialogs/ui_prompts.h"

namespace {

QToolButton* MakeArrow(Qt::ArrowType type, const char* name, const QString& accessible,
                       QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAccessibleName(accessible);
  button->setArrowType(type);
  button->setAutoRepeat(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
  button->setFixedWidth(18);
  return button;
}

}  // namespace

NumberBox::NumberBox(QWidget* parent)
    : QWidget(parent),
      edit_(new QLineEdit(this)),
      up_(MakeArrow(Qt::UpArrow, "UpArrow", tr("Up"), this)),
      down_(MakeArrow(Qt::DownArrow, "DownArrow", tr("Down"), this)) {
  edit_->setObjectName(QStringLiteral("Edit"));
  edit_->installEventFilter(this);
  setFocusProxy(edit_);

  auto* arrows = new QVBoxLayout;
  arrows->setContentsMargins(0, 0, 0, 0);
  arrows->setSpacing(0);
  arrows->addWidget(up_);
  arrows->addWidget(down_);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(1);
  layout->addWidget(edit_, 1);
  layout->addLayout(arrows);

  connect(up_, &QToolButton::clicked, this, [this] { Step(+1); });
  connect(down_, &QToolButton::clicked, this, [this] { Step(-1); });
}

void NumberBox::SetArrowRange(int min, int max) {
  min_ = min;
  max_ = std::max(min, max);
}

QString NumberBox::Text() const { return edit_->text(); }

void NumberBox::SetText(const QString& text) { edit_->setText(text); }

void NumberBox::ShowWhole(int value) {
  position_ = value;
  edit_->setText(QString::number(value));
}

void NumberBox::ShowReal(double value) {
  position_ = value;
  edit_->setText(RealText(value));
}

void NumberBox::Step(int direction) {
  double base = position_;
  if (kind_ == Kind::Whole) {
    int typed;
    if (ParseWholeText(Text(), typed)) base = typed;
  } else {
    double typed;
    if (ParseRealText(Text(), typed)) base = typed;
  }
  // The arrows step whole numbers, from a real number to the next whole number that way.
  double next = direction > 0 ? std::floor(base) + 1 : std::ceil(base) - 1;
  next = std::clamp(next, double(min_), double(max_));
  if (kind_ == Kind::Whole) ShowWhole(int(next));
  else ShowReal(next);
  emit Stepped();
}

bool NumberBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && event->type() == QEvent::KeyPress) {
    int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      Step(key == Qt::Key_Up ? +1 : -1);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void NumberBox::SetLabel(const QString& label) {
  // The accessible name names the edit the user types into as well as the box around it.
  setAccessibleName(label);
  edit_->setAccessibleName(label);
}

QLocale NumberLocale() {
  QLocale locale;
  locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator |
                          QLocale::OmitGroupSeparator);
  return locale;
}

QString RealText(double value) { return NumberLocale().toString(value, 'g', 15); }

bool ParseRealText(const QString& text, double& value) {
  bool ok = false;
  double v = NumberLocale().toDouble(text, &ok);
  if (!ok || !std::isfinite(v)) return false;
  value = v;
  return true;
}

bool ParseWholeText(const QString& text, int& value) {
  return ParseWholeNumber(text.toStdString(), value);
}

namespace {

bool Refuse(NumberBox* box) {
  Prompts().Message(box->window(), UiPrompts::Icon::Error, QObject::tr("Error"),
                    box->Text() + QObject::tr(" is not a valid number"), QMessageBox::Ok,
                    QMessageBox::Ok);
  return false;
}

}  // namespace

bool ReadNumberBox(NumberBox* box, int& held) {
  if (box->Text().isEmpty()) return true;
  if (!ParseWholeText(box->Text(), held)) return Refuse(box);
  return true;
}

bool ReadNumberBox(NumberBox* box, double& held) {
  if (box->Text().isEmpty()) return true;
  if (!ParseRealText(box->Text(), held)) return Refuse(box);
  return true;
}
