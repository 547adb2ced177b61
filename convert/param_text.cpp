#include "convert/param_text.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/text_compare.h"

namespace {

std::string LowerNoSpaces(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += char(std::tolower((unsigned char)c));
  return out;
}

}  // namespace

bool ParseWholeNumber(const std::string& text, int& value) {
  // Blanks around the number, an optional sign, decimal digits and nothing else: no hex, no
  // "0x", no inner blanks, no digit-less sign.
  size_t i = 0, n = text.size();
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  while (n > i && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == n) return false;
  long long v = 0;
  for (; i < n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v > INT32_MAX) return false;
  value = int(v);
  return true;
}

int ListIndexFromText(const std::vector<std::string>& names, const std::string& text) {
  std::string wanted = LowerNoSpaces(text);
  for (size_t i = 0; i < names.size(); ++i)
    if (LowerNoSpaces(names[i]) == wanted) return int(i);
  int index;
  if (ParseWholeNumber(text, index) && index >= 0 && index < int(names.size())) return index;
  return -1;
}

bool ParseFlagText(const std::string& text, bool& value) {
  if (text == "1" || SameText(text, "true")) value = true;
  else if (text == "0" || SameText(text, "false")) value = false;
  else return false;
  return true;
}

bool ParseColourText(const std::string& text, uint32_t& value) {
  std::string t = text;
  if (!t.empty() && t[0] == '#') t.erase(0, 1);
  if (t.size() != 6) return false;
  for (char c : t)
    if (!std::isxdigit((unsigned char)c)) return false;
  unsigned long rgb = std::strtoul(t.c_str(), nullptr, 16);
  // RRGGBB (red first) to the settings layout, red in the lowest byte.
  value = uint32_t(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
  return true;
}

bool ParseRealNumber(const std::string& text, double& value) {
  if (text.empty() || std::isspace((unsigned char)text[0])) return false;
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (errno != 0 || end == text.c_str() || *end != 0 || !std::isfinite(v)) return false;
  value = v;
  return true;
}

namespace {

bool Checked(IntRange r) { return r.min != 0 || r.max != 0; }

std::string RangeText(IntRange r) {
  if (r.min == INT32_MIN && r.max == INT32_MAX) return "any whole number";
  if (r.max == INT32_MAX) return std::to_string(r.min) + " or more";
  return std::to_string(r.min) + " to " + std::to_string(r.max);
}

// List items as typed on the command line: lower case, without spaces.
std::string CompactList(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : " ") + LowerNoSpaces(n);
  return out;
}

const int kBitsPerPixel[] = {1, 4, 8, 24};

// A rule as the command line reads: "with mode=percent", or by the stored name and the value's
// number: "with ResizeMethod=4".
std::string RuleText(const std::vector<EffectParam>& table, const EnabledWhen& when,
                     bool storedNames) {
  const EffectParam* on = FindParam(table, when.key);
  std::string values;
  for (int v = 0; v < 32; ++v) {
    if ((when.values >> v & 1u) == 0) continue;
    std::string value = std::to_string(v);
    if (!storedNames && on != nullptr && on->choices != nullptr && v < int(on->choices->size()))
      value = on->words != nullptr ? (*on->words)[size_t(v)]
                                   : LowerNoSpaces((*on->choices)[size_t(v)]);
    values += (values.empty() ? "" : "|") + value;
  }
  std::string name = storedNames && on != nullptr && on->storedName != nullptr ? on->storedName
                                                                                : when.key;
  return "with " + name + "=" + values;
}


}  // namespace

std::string AcceptedText(const EffectParam& param) {
  switch (param.kind) {
    case ParamKind::Flag: return "0, 1, true or false";
    case ParamKind::Colour: return "a colour RRGGBB";
    case ParamKind::Text: return "text";
    case ParamKind::Bits: return "1, 4, 8 or 24";
    case ParamKind::Real:
      return "a number above " + std::to_string(param.accepted.min) + " and at most " +
             std::to_string(param.accepted.max);
    case ParamKind::OutputType:
      return CompactList(OutputTypeNames()) + " (or 0 to " +
             std::to_string(OutputTypeNames().size() - 1) + ", -1 for none)";
    default:
      if (param.choices != nullptr)
        return CompactList(param.words != nullptr ? *param.words : *param.choices) + " (or " +
               RangeText(param.accepted) + ")";
      if (!Checked(param.accepted)) return "any whole number";
      if (param.otherRange.when.key != nullptr)
        if (const std::vector<EffectParam>* table = TableOf(param))
          return RangeText(param.accepted) + "; " + RangeText(param.otherRange.accepted) + " " +
                 RuleText(*table, param.otherRange.when, false);
      return RangeText(param.accepted);
  }
}

std::string ValueText(const EffectParam& param, const ConversionSettings& settings) {
  // The accessors take a mutable record; nothing is written through them here.
  FieldRef ref = param.field(const_cast<ConversionSettings&>(settings));
  switch (param.kind) {
    case ParamKind::Flag: return *std::get<bool*>(ref) ? "1" : "0";
    case ParamKind::Colour: {
      const uint32_t c = *std::get<uint32_t*>(ref);  // red in the lowest byte
      char text[8];
      std::snprintf(text, sizeof text, "%02X%02X%02X", unsigned(c & 0xFF),
                    unsigned(c >> 8 & 0xFF), unsigned(c >> 16 & 0xFF));
      return text;
    }
    case ParamKind::Real: {
      char text[32];
      std::snprintf(text, sizeof text, "%g", *std::get<double*>(ref));
      return text;
    }
    case ParamKind::Text:
    case ParamKind::OutputType: return "\"" + *std::get<std::string*>(ref) + "\"";
    case ParamKind::Bits: {
      const int index = FieldNumber(ref);
      return index >= 0 && index < 4 ? std::to_string(kBitsPerPixel[index]) : "24";
    }
    default: {
      const int v = FieldNumber(ref);
      if (param.words != nullptr && v >= 0 && v < int(param.words->size()))
        return (*param.words)[size_t(v)];
      if (param.choices != nullptr && v >= 0 && v < int(param.choices->size()))
        return LowerNoSpaces((*param.choices)[size_t(v)]);
      return std::to_string(v);
    }
  }
}

std::string RangeAndDefaultText(const EffectParam& param) {
  std::string text = AcceptedText(param);
  if (param.unit != nullptr) text += std::string(", in ") + param.unit;
  return text + "; default " + ValueText(param, FactorySettings());
}

bool ParseParamValueAs(const EffectParam& param, const std::string& name,
                       ConversionSettings& settings, const std::string& text,
                       std::string& error) {
  FieldRef ref = param.field(settings);
  auto bad = [&](const std::string& what) {
    error = name + " must be " + what;
    return false;
  };
  switch (param.kind) {
    case ParamKind::Int:
    case ParamKind::Kernel:
    case ParamKind::Overflow:
    case ParamKind::Align: {
      int v;
      if (param.choices != nullptr) {
        v = ListIndexFromText(*param.choices, text);
        if (v < 0 && param.words != nullptr) v = ListIndexFromText(*param.words, text);
        if (v < 0) return bad("one of " + AcceptedText(param));
      } else if (!ParseWholeNumber(text, v)) {
        return bad("a whole number");
      }
      if (Checked(param.accepted) && (v < param.accepted.min || v > param.accepted.max))
        return bad(RangeText(param.accepted));
      SetFieldNumber(ref, v);
      return true;
    }
    case ParamKind::Bits: {
      int v;
      if (ParseWholeNumber(text, v))
        for (int i = 0; i < 4; ++i)
          if (kBitsPerPixel[i] == v) {
            SetFieldNumber(ref, i);
            return true;
          }
      return bad(AcceptedText(param));
    }
    case ParamKind::Flag: {
      bool v;
      if (!ParseFlagText(text, v)) return bad(AcceptedText(param));
      *std::get<bool*>(ref) = v;
      return true;
    }
    case ParamKind::Colour: {
      uint32_t v;
      if (!ParseColourText(text, v)) return bad(AcceptedText(param));
      *std::get<uint32_t*>(ref) = v;
      return true;
    }
    case ParamKind::Real: {
      double v;
      if (!ParseRealNumber(text, v)) return bad("a number");
      if (Checked(param.accepted) && !(v > param.accepted.min && v <= param.accepted.max))
        return bad(AcceptedText(param));
      *std::get<double*>(ref) = v;
      return true;
    }
    case ParamKind::Text:
      *std::get<std::string*>(ref) = text;
      return true;
    case ParamKind::OutputType: {
      const auto& names = OutputTypeNames();
      int index;
      if (ParseWholeNumber(text, index)) {
        if (index < -1 || index >= int(names.size())) return bad(AcceptedText(param));
      } else {
        index = OutputTypeIndexOfWord(text);
        if (index < 0) return bad("one of " + AcceptedText(param));
      }
      *std::get<std::string*>(ref) = index < 0 ? "" : names[size_t(index)];
      return true;
    }
  }
  return false;
}

bool ParseParamValue(const EffectParam& param, ConversionSettings& settings,
                     const std::string& text, std::string& error) {
  return ParseParamValueAs(param, param.key, settings, text, error);
}

bool CheckDependentRanges(const std::vector<EffectParam>& table,
                          const ConversionSettings& settings, bool storedNames,
                          std::string& error) {
  for (const EffectParam& p : table) {
    if (p.otherRange.when.key == nullptr || !RuleHolds(table, p.otherRange.when, settings))
      continue;
    const IntRange r = p.otherRange.accepted;
    const int v = ParamNumber(p, settings);
    if (v >= r.min && v <= r.max) continue;
    error = std::string(storedNames && p.storedName != nullptr ? p.storedName : p.key) +
            " must be " + RangeText(r) + " " + RuleText(table, p.otherRange.when, storedNames) +
            ", not " + std::to_string(v);
    return false;
  }
  return true;
}
