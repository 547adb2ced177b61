#include "dialogs/text_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include "dialogs/ui_prompts.h"

QFont ToQFont(const EffectFont& font) {
  QFont qfont(QString::fromStdString(font.name));
  qfont.setPointSize(font.size > 0 ? font.size : 8);
  qfont.setBold(font.bold);
  qfont.setItalic(font.italic);
  qfont.setUnderline(font.underline);
  return qfont;
}

void FromQFont(const QFont& qfont, EffectFont& font) {
  font.name = qfont.family().toStdString();
  int size = qfont.pointSize() > 0 ? qfont.pointSize() : qRound(qfont.pointSizeF());
  if (size > 0) font.size = size;
  font.bold = qfont.bold();
  font.italic = qfont.italic();
  font.underline = qfont.underline();
}

TextDialog::TextDialog(const EffectInfo& info, QWidget* parent)
    : EffectDialog(info, parent, /*arrange=*/false) {
  const Control* text = ControlOf("text");
  textBox_ = text->text;

  // The text, its place and anchor; then the box behind it in a group of its own; the font.
  auto* grid = new QGridLayout;
  ArrangeCells(grid, {text, ControlOf("x"), ControlOf("y"), ControlOf("align")});
  auto* background = new QGroupBox(tr("Background"), this);
  background->setObjectName(QStringLiteral("BackgroundGroup"));
  background->setAccessibleName(tr("Background"));
  auto* inner = new QGridLayout(background);
  inner->addWidget(ControlOf("background")->cell, 0, 0, 1, 2);
  inner->addWidget(ControlOf("backgroundcolor")->cell, 1, 0, 1, 2);
  inner->addWidget(ControlOf("opacity")->cell, 2, 0);
  inner->addWidget(ControlOf("round")->cell, 2, 1);
  grid->addWidget(background, grid->rowCount(), 0, 1, 2);
  const Control* font = ControlOf("font");
  grid->addWidget(font->cell, grid->rowCount(), 0, 1, 2);
  Body()->insertLayout(0, grid);
  Body()->insertStretch(1);

  setSizeGripEnabled(true);
  // Only the width is fixed: the layout keeps the height at least what the controls need (more
  // than 263), also when a large font makes the text box taller.
  setFixedWidth(kWidth);
}

QColor TextDialog::FontColor() const {
  return SettingsToQColor(held_.TextFont.color, palette());
}

void TextDialog::ShowFont() {
  textBox_->setFont(ToQFont(held_.TextFont));
  QPalette p = textBox_->palette();
  p.setColor(QPalette::Text, FontColor());
  textBox_->setPalette(p);
}

void TextDialog::FormActivate() {
  EffectDialog::FormActivate();
  ShowFont();
}

void TextDialog::ColorChosen(const Control& control, const QColor& color) {
  // The text box previews the text on the box colour; it keeps that colour until the next
  // choice, whatever the held colour is.
  if (control.param != ControlOf("backgroundcolor")->param) return;
  QPalette p = textBox_->palette();
  p.setColor(QPalette::Base, color);
  textBox_->setPalette(p);
}

void TextDialog::FontButtonClick() {
  const QColor shown = FontColor();
  std::optional<FontChoice> chosen = Prompts().Font(this, {ToQFont(held_.TextFont), shown});
  if (!chosen) return;
  // The choice is held at once: the text box's font is the held font, and Cancel keeps it.
  FromQFont(chosen->font, held_.TextFont);
  // The desktop's colour stays the system colour unless the user picked another one.
  if (chosen->color.isValid() && chosen->color != shown)
    held_.TextFont.color = QColorToSettings(chosen->color);
  ShowFont();
}
