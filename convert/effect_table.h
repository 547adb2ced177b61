// The effects and their parameters in one table: the stored name, the row caption, the status
// text, how the chain applies the effect, the settings dialog, and each parameter's
// command-line key, stored value name, record field, control, label, ranges and enabling rule.
// The command line, the stored defaults and the dialogs all read it; adding an effect or a
// parameter touches one row here. Reading and writing the values as text is param_text.h.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "convert/conversion_settings.h"
#include "convert/effect_chain.h"
#include "image/image.h"

// How a parameter's text is read and how it is stored.
enum class ParamKind {
  Int,       // decimal, stored as a dword
  Flag,      // 0/1/true/false, stored as a dword 1/0
  Colour,    // RRGGBB, stored as 4 binary bytes R, G, B, 0
  Real,      // a real number, stored cut to a whole number
  Text,      // UTF-8 text, stored as a string
  Kernel,    // interpolation list name or index
  Overflow,  // overflow list name or index
  Align,     // Add Text anchor list name or index
  Bits,      // 1, 4, 8 or 24 bits per pixel; the record and the store hold the list index 0..3
  OutputType,  // a type name (any case) or its list index, -1 for none; the record holds the
               // name ("" for none), the store the index
};

// A record field. Choices with a type of their own (join kind, same-name policy) are whole
// numbers to the command line and the store: FieldNumber and SetFieldNumber read and write
// them, like ints and flags, by their number.
using FieldRef =
    std::variant<int*, bool*, uint32_t*, double*, std::string*, JoinKind*, SameNamePolicy*,
                 ResizeKind*>;
// The number of an int, flag (0/1) or choice field; 0 for colours, reals and texts.
int FieldNumber(const FieldRef& ref);
// Sets an int, flag (non-zero is true) or choice field to the number; other kinds are left.
void SetFieldNumber(const FieldRef& ref, int value);

// How the window shows a parameter.
enum class ControlKind {
  NumberBox,   // free-text edit with arrows; any typed text, checked on OK
  Check,       // check box
  DropDown,    // non-editable drop-down list of `choices`
  RadioGroup,  // group of radio buttons (`columns` columns) over `choices`
  Colour,      // swatch `control` + "Color" button "ColorButton"; `label` the text above it
  Text,        // one-line text box
  Font,        // the Add Text font (face, size, bold, italic, underline, colour): a "Font" button
};

struct IntRange { int min = 0; int max = 0; };

// "Enabled when the parameter `key` of the same table has one of the values in `values`"
// (a bit mask: bit v set means value v enables; a flag counts as 0 or 1, a value outside 0..31
// never enables), or, with `holds`, when that test of the whole record passes (a rule over
// several values: "Use Transparency" by the join type and the output type); neither: always
// enabled. The rule covers the control, its label and its arrows.
struct EnabledWhen {
  const char* key = nullptr;
  uint32_t values = 0;
  bool (*holds)(const ConversionSettings&) = nullptr;
};

// The ranges of a number box while another parameter has one of some values (`when`, with the
// same meaning as an enabling rule): Resize's width and height are percentages in percent mode.
struct RangeWhen {
  EnabledWhen when;
  IntRange arrows;
  IntRange accepted;
};

// One parameter: how the command line and the store name it, which record field holds it and
// how the window shows it. The rows name their fields (C++20 designated initializers, in the
// order below); a field a row leaves out keeps the default here.
//
// `accepted` is checked for whole numbers and list indexes (min 0, max 0: not checked); for a
// real number the value must lie above `accepted.min` and at most at `accepted.max` (Gamma
// must be above 0). `group` is the caption of the box around the control; a control whose box
// is its only caption (a Settings page option group) has the box's caption as its label too.
//
// The Add Text font is one control for six parameters: "font" carries the control
// ("FontButton", ControlKind::Font); "size", "bold", "italic", "underline" and "color" are
// ControlKind::Font too but have no control of their own (control and label nullptr).
struct EffectParam {
  // What the command line and the store read:
  const char* key = "";              // --effect key (lower case)
  const char* storedName = nullptr;  // stored-defaults value name, or nullptr when not stored
  ParamKind kind = ParamKind::Int;
  FieldRef (*field)(ConversionSettings&) = nullptr;
  IntRange accepted = {};  // what the command line accepts (the window accepts any number)
  const std::vector<std::string>* choices = nullptr;  // list or group items in order
  // What the command line types for each of `choices` where an item's name without spaces is
  // unwieldy ("fit" for "Fit inside (keep aspect)"); the names are accepted as well. nullptr:
  // the names themselves.
  const std::vector<std::string>* words = nullptr;
  // Other ranges while another parameter has certain values (when.key nullptr: none).
  RangeWhen otherRange = {};
  // What the window shows:
  ControlKind controlKind = ControlKind::NumberBox;
  const char* control = nullptr;  // object name of the control: "WidthEditbox", "ResizeRadio"
  const char* label = nullptr;    // its label or caption exactly: "Width (X)", "Optimize Right Angles"
  IntRange arrows = {};   // the arrows' range of a number box (typed numbers are not limited)
  int columns = 0;        // radio group columns
  const char* group = nullptr;  // caption of the group box the control sits in, or nullptr
  EnabledWhen enabledWhen = {};
  EnabledWhen andWhen = {};  // a second condition that must hold as well (key nullptr: none)
  // For help texts: what the value means, and its unit ("pixels"), or nullptr for none.
  const char* about = nullptr;
  const char* unit = nullptr;
  // The run reads the value also where the rules disable its control (a join settles its one
  // output name by the same-filename policy), so the command line does not call it ignored.
  bool readWhileDisabled = false;
  // Settings files saved before the value existed do not hold it; their absence is no damage,
  // so even the window's strict load keeps the current value. Every stored row added after the
  // first release says so.
  bool addedLater = false;
};

struct EffectInfo {
  EffectKind kind = EffectKind::Resize;
  const char* name = "";     // stored name: "Resize", "AddText", ...
  const char* caption = "";  // row caption: "Resize*", "Add Text*", ...
  const char* status = "";   // "Effect: Resize", ...
  const char* about = nullptr;  // what the effect does, for help texts
  const char* dialogClass = nullptr;    // "TResizeForm"; nullptr for the effects without settings
  const char* dialogCaption = nullptr;  // "Resize", "Reduce/Increase Color", ...
  // Runs the effect on the image with the record's parameters; false when the image operation
  // failed, which leaves the image as the operation left it.
  bool (*apply)(const ConversionSettings& settings, Image& image) = nullptr;
  // In the order the stored defaults write them, which is the dialog's order of controls
  // except that Resize keeps its kernel list ahead of its overflow list (the dialog shows
  // "Overflow Method" first).
  std::vector<EffectParam> params = {};
  // For an effect that names the file it works on (the watermark's text): used in place of
  // `apply` by the chain, which knows the file.
  bool (*applyFor)(const ConversionSettings& settings, Image& image,
                   const EffectSubject& subject) = nullptr;
};

// All of them, in EffectKind order.
const std::vector<EffectInfo>& EffectTable();
const EffectInfo& EffectInfoOf(EffectKind kind);
// Their stored names, in EffectKind order.
std::vector<std::string> EffectNames();
// The effect with that stored name, any case; null when there is none.
const EffectInfo* FindEffect(const std::string& name);
// The settings of the Settings page that belong to no effect, in the order the stored
// defaults write them. The key is the stored name in lower case (the Settings page finds its
// controls by it). The rules say which controls the Settings page enables for the join type
// and the output type; the command line warns about given values they leave unused.
const std::vector<EffectParam>& GeneralSettingTable();

// The list names of the interpolation kernels, overflow methods and Add Text anchors.
const std::vector<std::string>& KernelNames();
const std::vector<std::string>& OverflowNames();
const std::vector<std::string>& AlignNames();
// The nine anchors of the watermark and the canvas, row by row from the top, and their
// command-line words; the watermark's kinds and text edges; the canvas modes and their words.
const std::vector<std::string>& AnchorNames();
const std::vector<std::string>& AnchorWords();
const std::vector<std::string>& WatermarkKindNames();
const std::vector<std::string>& WatermarkKindWords();
const std::vector<std::string>& WatermarkEdgeNames();
const std::vector<std::string>& CanvasModeNames();
const std::vector<std::string>& CanvasModeWords();
// The items of the Resize mode group and their command-line words, and the items of the
// bits-per-pixel group.
const std::vector<std::string>& ResizeModeNames();
const std::vector<std::string>& ResizeModeWords();
const std::vector<std::string>& BitsPerPixelNames();
// The items of the Settings page's groups: join type, same-filename policy, GIF and TIF
// compression.
const std::vector<std::string>& JoinTypeNames();
const std::vector<std::string>& SameNamePolicyNames();
const std::vector<std::string>& GifCompressionNames();
// The grid join orders: from the top left, or from the bottom as earlier versions did.
const std::vector<std::string>& JoinOrderNames();
// The Metadata choices in the order of MetadataKeep, and their words for --set.
const std::vector<std::string>& MetadataNames();
const std::vector<std::string>& MetadataWords();
// The colour choices (ColourMode order) and their command-line words (keep, srgb).
const std::vector<std::string>& ColourNames();
const std::vector<std::string>& ColourWords();
const std::vector<std::string>& TifCompressionNames();
// The chroma layouts (4:2:0, 4:2:2, 4:4:4) and bit depths (8, 10) of the encoder choices, and
// their command-line words (420 ..., 8, 10).
const std::vector<std::string>& ChromaNames();
const std::vector<std::string>& ChromaWords();
const std::vector<std::string>& DepthNames();
const std::vector<std::string>& DepthWords();

// The parameter with that key (any case) in a table; null when there is none.
const EffectParam* FindParam(const std::vector<EffectParam>& table, const std::string& key);
// The table (an effect's or the Settings page's) that holds the parameter; null for a
// parameter of none.
const std::vector<EffectParam>* TableOf(const EffectParam& param);
// The field's value as a number: ints as they are, flags 0/1; 0 for other kinds.
int ParamNumber(const EffectParam& param, const ConversionSettings& settings);
// Whether the parameter's control is enabled for the record's values, by its enabledWhen and
// andWhen rules over the other parameters of the same table.
bool IsParamEnabled(const std::vector<EffectParam>& table, const EffectParam& param,
                    const ConversionSettings& settings);
// Whether the parameter has an enabling rule at all (else its control is always enabled).
bool HasEnablingRule(const EffectParam& param);
// The first of the parameter's rules that does not hold for the record, or null when it is
// enabled.
const EnabledWhen* FailingRule(const std::vector<EffectParam>& table, const EffectParam& param,
                               const ConversionSettings& settings);
// The arrows' range of a number box for the record's values: its otherRange while that rule
// holds, else its own.
IntRange ArrowRange(const std::vector<EffectParam>& table, const EffectParam& param,
                    const ConversionSettings& settings);
// Whether a rule (over the other parameters of the table, or its test of the record) holds for
// the record's values; a rule with neither always holds.
bool RuleHolds(const std::vector<EffectParam>& table, const EnabledWhen& when,
               const ConversionSettings& settings);
