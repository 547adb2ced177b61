// The Add Text dialog: the common dialog of its parameters plus the font. Its text box previews
// the text in the held font on the last box colour chosen, the "Font" button's choice is held at
// once (Cancel does not undo it), and it is the one dialog the user may make taller.
#pragma once

#include <QFont>

#include "dialogs/effect_dialog.h"

// The Add Text font as the window shows it, and back. A font without a size in points keeps the
// size held before.
QFont ToQFont(const EffectFont& font);
void FromQFont(const QFont& qfont, EffectFont& font);

class TextDialog : public EffectDialog {
  Q_OBJECT

 public:
  static constexpr int kWidth = 384;
  static constexpr int kMinimumHeight = 263;

  TextDialog(const EffectInfo& info, QWidget* parent);

  void FormActivate() override;

 protected:
  void ColorChosen(const Control& control, const QColor& color) override;
  void FontButtonClick() override;

 private:
  // The text box takes the held font and its colour.
  void ShowFont();
  // The colour the font is shown in: the desktop's window-text colour for the system colour.
  QColor FontColor() const;

  QLineEdit* textBox_ = nullptr;
};
