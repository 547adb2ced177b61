// The effects and their parameters in one table: the stored name, the row caption, the status
// text, how the chain applies the effect, and each parameter's command-line key, stored value
// name and record field. Adding an effect or a parameter touches one row here.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "convert/conversion_settings.h"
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
};

using FieldRef = std::variant<int*, bool*, uint32_t*, double*, std::string*>;

struct EffectParam {
  const char* key;         // --effect key (lower case)
  const char* storedName;  // stored-defaults value name, or nullptr when not stored
  ParamKind kind;
  FieldRef (*field)(ConversionSettings&);
};

struct EffectInfo {
  EffectKind kind;
  const char* name;     // stored name: "Resize", "AddText", ...
  const char* caption;  // row caption: "Resize*", "Add Text*", ...
  const char* status;   // "Effect: Resize", ...
  // Runs the effect on the image with the record's parameters; a failing image operation is
  // not reported and leaves the image as the operation left it.
  void (*apply)(const ConversionSettings& settings, Image& image);
  std::vector<EffectParam> params;
};

// All twenty, in EffectKind order.
const std::vector<EffectInfo>& EffectTable();
const EffectInfo& EffectInfoOf(EffectKind kind);
// The effect with that stored name, any case; null when there is none.
const EffectInfo* FindEffect(const std::string& name);

// The list names of the interpolation kernels, overflow methods and Add Text anchors.
const std::vector<std::string>& KernelNames();
const std::vector<std::string>& OverflowNames();
const std::vector<std::string>& AlignNames();
// A list entry by its name without spaces (any case) or by its index; -1 when neither.
int ListIndexFromText(const std::vector<std::string>& names, const std::string& text);

// Reads a parameter value from command-line text into the field. False with a message that
// names what is wrong.
bool ParseParamValue(const EffectParam& param, ConversionSettings& settings,
                     const std::string& text, std::string& error);

// The value syntaxes of the command line: decimal 32-bit numbers, 0/1/true/false, RRGGBB colours
// (red first; stored red lowest) and finite real numbers. False for anything else.
bool ParseWholeNumber(const std::string& text, int& value);
bool ParseFlagText(const std::string& text, bool& value);
bool ParseColourText(const std::string& text, uint32_t& value);
bool ParseRealNumber(const std::string& text, double& value);
