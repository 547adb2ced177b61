// The settings dialog of one effect, built from the effect's declared parameters: one control
// per parameter with its label, the held values between openings, the enabling rules, and OK
// that checks the typed numbers.
#pragma once

#include <QColor>
#include <QDialog>
#include <vector>

#include "convert/conversion_settings.h"
#include "convert/effect_table.h"
#include "dialogs/param_controls.h"

class QGridLayout;
class QVBoxLayout;

class EffectDialog : public QDialog {
  Q_OBJECT

 public:
  // `arrange` false leaves the controls unplaced for a dialog that lays itself out.
  EffectDialog(const EffectInfo& info, QWidget* parent, bool arrange = true);

  const EffectInfo& Info() const { return info_; }

  // The held values: the dialog keeps a whole record, of which only its own effect's fields
  // are used.
  const ConversionSettings& Held() const { return held_; }
  // Takes this effect's parameters from the record (stored defaults, "Reset Defaults").
  void SetHeld(const ConversionSettings& from);
  // Copies this effect's parameters into the record (the start of a conversion, saving
  // defaults).
  void CopyHeldTo(ConversionSettings& to) const;

  // Opens the dialog modally with the held values in its controls.
  void Execute();
  // Writes the held values into the controls and applies the enabling rules.
  virtual void FormActivate();
  // Reads the controls in the table's order; closes with OK only when every typed number was
  // accepted. A refused box shows its held value again; the values read stay held.
  void OKClick();

 protected:
  // The widgets of one parameter.
  using Control = ParamControl;

  const Control* ControlOf(const char* key) const;
  // Places the cells two to a row; a wide cell takes a row of its own.
  static void ArrangeCells(QGridLayout* grid, const std::vector<const Control*>& cells);
  // The layout of the dialog: the controls go above the OK and Cancel buttons.
  QVBoxLayout* Body() const { return body_; }
  std::vector<const Control*> AllCells() const;

  // A colour was confirmed for the swatch of `control`.
  virtual void ColorChosen(const Control& control, const QColor& color);
  // The "Font" button was pressed.
  virtual void FontButtonClick() {}

  ConversionSettings held_;

 private:
  void Build();
  // The enabling rules, and the arrows' ranges that depend on another control.
  void ApplyEnabling();

  const EffectInfo& info_;
  ParamControls controls_;
  QVBoxLayout* body_ = nullptr;
};
