// The one binding between declared parameter rows and the controls that show them: the effect
// dialogs and the Settings page build one control per row from the row itself, and show a
// record in them, read it back, apply the rows' enabling rules and follow changes through the
// same code. A new row gets its control, its label, its enabling and its place in the record
// without further edits.
#pragma once

#include <QColor>
#include <QFrame>
#include <functional>
#include <memory>
#include <vector>

#include "convert/conversion_settings.h"
#include "convert/effect_table.h"

class NumberBox;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// What the window shows for a text of the engine's tables (an effect's caption, a label, a
// group caption, a list item): its translation in the context EffectTable, whose texts
// app/effect_table_texts.h lists for lupdate. Code compares and stores the table's own text.
QString TableText(const char* text);
QString TableText(const std::string& text);

// Colours of the settings (red in the lowest byte) and the window's colours. The window-text
// system colour shows as the palette's window-text colour.
QColor SettingsToQColor(uint32_t color, const QPalette& palette);
uint32_t QColorToSettings(const QColor& color);

// The swatch of a colour parameter. It holds the settings colour as it came (a system colour
// keeps its mark) until another colour is chosen, and shows it solid: as a small box in the
// dialogs, or as a bar that shows white diagonal hatching instead while it is disabled (the
// Settings page's transparency colour, which applies only where transparency is used).
class ColorSwatch : public QFrame {
  Q_OBJECT

 public:
  enum class Look { Box, Bar };
  explicit ColorSwatch(QWidget* parent = nullptr, Look look = Look::Box);

  // The colour as shown.
  QColor Color() const;
  // A colour chosen in the colour dialog.
  void SetColor(const QColor& color);
  // The settings colour it holds.
  uint32_t Value() const { return value_; }
  void SetValue(uint32_t value);
  // The colour it shows as a setting: white while hatched.
  uint32_t ShownValue() const;
  bool IsHatched() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void ShowValue();

  Look look_;
  uint32_t value_ = ColorWhite;
};

// How a window shows its parameters.
enum class ControlLook {
  // The effect dialogs: a sunken label above each box, list and colour button ("Color"); each
  // control in a cell of its own.
  Dialog,
  // The Settings page: the label before a number box, list or text box; an option group's box
  // captions it; the colour button carries the label and the swatch is a bar.
  Page,
  // As Page, without a visible label (the caption of the group around it names the control; the
  // accessible name still carries the label).
  PageUnlabelled,
};

// The widgets of one parameter; only those of its control kind are set.
struct ParamControl {
  const EffectParam* param = nullptr;
  QWidget* cell = nullptr;  // the Dialog look: the label and the control together
  QLabel* label = nullptr;
  NumberBox* box = nullptr;
  QCheckBox* check = nullptr;
  QComboBox* list = nullptr;
  QGroupBox* group = nullptr;
  QButtonGroup* choices = nullptr;
  ColorSwatch* swatch = nullptr;
  QPushButton* button = nullptr;  // the colour button, or "Font"
  QLineEdit* text = nullptr;
  bool wide = false;  // takes a whole row

  // The widget that stands for the control in a layout (the number box, the check, the group
  // box, ...); the colour button for a colour.
  QWidget* Main() const;
};

// What Show does with a list or group index outside the items.
enum class OutOfRange {
  SelectNone,  // nothing is selected (the effect dialogs; reading gives -1 back)
  Nearest,     // the nearest item is selected, which is then the value read back
};

// How number boxes are read.
struct NumberCheck {
  // Reads a whole or a real number from a box into the field; false, with the user told, when
  // the text is refused.
  bool (*whole)(NumberBox* box, int& value);
  bool (*real)(NumberBox* box, double& value);
  // The first refusal stops the reading (the Settings page); else every box is read and a
  // refused one shows the record's value again (the effect dialogs).
  bool stopAtFirst;
};
// The effect dialogs' check: ReadNumberBox, every box read.
NumberCheck DialogNumberCheck();

class ParamControls {
 public:
  explicit ParamControls(const std::vector<EffectParam>& table) : table_(table) {}
  ParamControls(const ParamControls&) = delete;
  ParamControls& operator=(const ParamControls&) = delete;

  // Builds the control of a row that names one, as children of `parent`. The reference stays
  // valid: the controls live in a list that never moves them.
  ParamControl& Add(const EffectParam& param, QWidget* parent, ControlLook look);
  // Every row of the table that names a control, in table order.
  void AddAll(QWidget* parent, ControlLook look);

  const std::vector<EffectParam>& Table() const { return table_; }
  const std::vector<const ParamControl*>& All() const { return order_; }
  // The control of a key, or null.
  const ParamControl* Of(const char* key) const;

  // Puts the record's values into the controls (number boxes included).
  void Show(const ConversionSettings& settings, OutOfRange outOfRange) const;
  // Takes what the lists, groups, checks, colours and texts show into the record; the number
  // boxes are left to ReadNumbers.
  void ReadChoices(ConversionSettings& into) const;
  // Reads the number boxes in table order. True when every box was accepted.
  bool ReadNumbers(ConversionSettings& into, const NumberCheck& check) const;
  // Enables each control with an enabling rule (its label, arrows and buttons with it) by the
  // rule over the record, and sets the arrows' ranges that depend on another value.
  void ApplyEnabling(const ConversionSettings& shown) const;

  // `changed` runs whenever a list, group or check changes (by the user or by Show).
  void OnChange(QObject* context, const std::function<void()>& changed) const;
  // `chosen` runs after a colour was confirmed in the colour dialog of a colour control (the
  // swatch already shows it); `font` when the "Font" button is pressed.
  void OnColorChosen(const std::function<void(const ParamControl&, const QColor&)>& chosen);
  void OnFontButton(QObject* context, const std::function<void()>& font) const;

 private:
  void ColorButtonClick(const ParamControl& control) const;

  const std::vector<EffectParam>& table_;
  std::vector<std::unique_ptr<ParamControl>> controls_;
  std::vector<const ParamControl*> order_;
  std::function<void(const ParamControl&, const QColor&)> colorChosen_;
};
