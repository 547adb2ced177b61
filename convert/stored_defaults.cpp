#include "convert/stored_defaults.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "convert/effect_table.h"
#include "convert/param_text.h"
#include "platform/text_compare.h"

const char* const kSettingsKey = "HKEY_CURRENT_USER\\Software\\Tessaly\\Settings";

namespace {

// Every stored value with a record field, general values first, then the effects' parameters.
std::vector<const EffectParam*> AllValues() {
  std::vector<const EffectParam*> out;
  for (const EffectParam& p : GeneralSettingTable()) out.push_back(&p);
  for (const EffectInfo& e : EffectTable())
    for (const EffectParam& p : e.params)
      if (p.storedName != nullptr) out.push_back(&p);
  return out;
}

enum class Stored { Int, Flag, Text, Colour };

Stored StoredTypeOf(ParamKind kind) {
  switch (kind) {
    case ParamKind::Flag: return Stored::Flag;
    case ParamKind::Colour: return Stored::Colour;
    case ParamKind::Text: return Stored::Text;
    default: return Stored::Int;  // Int, Real (cut), Kernel, Overflow, Align, Bits (indices)
  }
}

int32_t RealToStoredInt(double v) {
  if (!std::isfinite(v)) return 0;
  double t = std::trunc(v);
  if (t >= 2147483647.0) return INT32_MAX;
  if (t <= -2147483648.0) return INT32_MIN;
  return int32_t(t);
}

std::string EffectName(EffectKind k) { return EffectInfoOf(k).name; }

// A real value is stored cut to a whole number, as older builds read it, and beside it as text
// under this suffix with the exact number, which loading prefers when it is there: gamma 0.5
// survives a save and a load.
const char* const kExactSuffix = "Text";

// The shortest text that reads back as the same number, independent of the user's locale.
std::string ExactRealText(double v) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

bool ReadExactReal(const std::string& text, double& v) {
  const char* first = text.data();
  const char* last = first + text.size();
  auto [end, ec] = std::from_chars(first, last, v);
  return ec == std::errc() && end == last && std::isfinite(v);
}

std::string FailedGet(const std::string& name) { return "Failed to get data for '" + name + "'"; }
std::string InvalidType(const std::string& name) {
  return "Invalid data type for '" + name + "'";
}

}  // namespace

std::vector<std::string> StoredValueNames() {
  std::vector<std::string> names;
  for (const EffectParam* p : AllValues()) names.push_back(p->storedName);
  for (const EffectInfo& e : EffectTable()) {
    names.push_back(std::string("Place") + e.name);
    names.push_back(std::string("Do") + e.name);
  }
  return names;
}

void SaveStoredDefaults(const ConversionSettings& in, RegistryStore& store) {
  ConversionSettings s = in;  // the field accessors take a mutable record
  store.CreateKey(kSettingsKey);
  for (const EffectParam* p : AllValues()) {
    const std::string name = p->storedName;
    FieldRef ref = p->field(s);
    switch (p->kind) {
      case ParamKind::OutputType: {
        const std::string& type = *std::get<std::string*>(ref);
        store.WriteDword(kSettingsKey, name, type.empty() ? -1 : OutputTypeIndex(type));
        break;
      }
      case ParamKind::Flag:
        store.WriteDword(kSettingsKey, name, *std::get<bool*>(ref) ? 1 : 0);
        break;
      case ParamKind::Colour: {
        uint32_t c = *std::get<uint32_t*>(ref);
        store.WriteBinary(kSettingsKey, name,
                          {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)});
        break;
      }
      case ParamKind::Text:
        store.WriteString(kSettingsKey, name, *std::get<std::string*>(ref));
        break;
      case ParamKind::Real: {
        double v = *std::get<double*>(ref);
        store.WriteDword(kSettingsKey, name, RealToStoredInt(v));
        if (std::isfinite(v)) store.WriteString(kSettingsKey, name + kExactSuffix, ExactRealText(v));
        break;
      }
      default:
        store.WriteDword(kSettingsKey, name, FieldNumber(ref));
        break;
    }
  }
  // The effect list, row by row: each row's effect with its row number and check mark.
  std::vector<EffectKind> rows = EffectRows(s);
  for (size_t r = 0; r < rows.size(); ++r) {
    std::string name = EffectName(rows[r]);
    store.WriteDword(kSettingsKey, "Place" + name, int32_t(r));
    store.WriteDword(kSettingsKey, "Do" + name, s.Do[int(rows[r])] ? 1 : 0);
  }
}

void RebuildEffectRows(ConversionSettings& s, const int (&place)[EffectKindCount],
                       const bool (&enabled)[EffectKindCount]) {
  std::vector<EffectKind> rows;
  bool placed[EffectKindCount] = {};
  bool check[EffectKindCount] = {};
  for (int p = 0; p < EffectKindCount; ++p)
    for (int k = 0; k < EffectKindCount; ++k)
      if (!placed[k] && place[k] == p) {
        rows.push_back(EffectKind(k));
        placed[k] = true;
        // The check mark belongs to the row just appended.
        check[k] = enabled[k];
      }
  // Effects with no usable place still get a row, at the end and unchecked, so that they can
  // be enabled again.
  for (int k = 0; k < EffectKindCount; ++k)
    if (!placed[k]) rows.push_back(EffectKind(k));
  SetEffectRows(s, rows);
  for (int k = 0; k < EffectKindCount; ++k) s.Do[k] = check[k];
}

namespace {

// Values that settings saved by earlier versions do not hold, as their rows say: their absence
// is no damage, so even the window's strict load keeps the current value.
bool AddedLater(const std::string& name) {
  for (const EffectParam* p : AllValues())
    if (p->addedLater && name == p->storedName) return true;
  // Every value of the effects that came after the first twenty, their rows included.
  for (const EffectInfo& e : EffectTable()) {
    if (int(e.kind) < int(EffectKind::Sharpen)) continue;
    if (name == std::string("Place") + e.name || name == std::string("Do") + e.name) return true;
    for (const EffectParam& p : e.params)
      if (p.storedName != nullptr && name == p.storedName) return true;
  }
  return false;
}

}  // namespace

bool LoadStoredDefaults(const RegistryStore& store, ConversionSettings& s,
                        MissingValues missing, std::string& error) {
  if (!store.KeyExists(kSettingsKey)) return true;
  const bool strict = missing == MissingValues::Fail;
  for (const EffectParam* p : AllValues()) {
    const std::string name = p->storedName;
    const RegValue* v = store.Find(kSettingsKey, name);
    Stored type = StoredTypeOf(p->kind);
    if (v == nullptr) {
      if (!strict || AddedLater(name)) continue;
      if (type == Stored::Text) {
        *std::get<std::string*>(p->field(s)) = "";
        continue;
      }
      if (type == Stored::Colour) continue;
      error = FailedGet(name);
      return false;
    }
    bool typeOk = (type == Stored::Text && v->type == RegType::String) ||
                  (type == Stored::Colour && v->type == RegType::Binary && v->bytes.size() == 4) ||
                  ((type == Stored::Int || type == Stored::Flag) && v->type == RegType::Dword);
    if (!typeOk) {
      error = InvalidType(name);
      return false;
    }
    FieldRef ref = p->field(s);
    if (p->kind == ParamKind::OutputType) {
      int index = int32_t(v->dword);
      const auto& names = OutputTypeNames();
      *std::get<std::string*>(ref) =
          index >= 0 && index < int(names.size()) ? names[size_t(index)] : "";
      continue;
    }
    switch (p->kind) {
      case ParamKind::Flag:
        *std::get<bool*>(ref) = v->dword != 0;
        break;
      case ParamKind::Colour:
        *std::get<uint32_t*>(ref) = uint32_t(v->bytes[0]) | (uint32_t(v->bytes[1]) << 8) |
                                    (uint32_t(v->bytes[2]) << 16) |
                                    (uint32_t(v->bytes[3]) << 24);
        break;
      case ParamKind::Text:
        *std::get<std::string*>(ref) = v->text;
        break;
      case ParamKind::Real: {
        double& field = *std::get<double*>(ref);
        field = double(int32_t(v->dword));
        const std::string exactName = name + kExactSuffix;
        if (const RegValue* exact = store.Find(kSettingsKey, exactName)) {
          double precise;
          if (exact->type != RegType::String || !ReadExactReal(exact->text, precise)) {
            error = InvalidType(exactName);
            return false;
          }
          field = precise;
        }
        break;
      }
      default:
        SetFieldNumber(ref, int32_t(v->dword));
        break;
    }
  }

  int place[EffectKindCount];
  bool enabled[EffectKindCount];
  bool placeLoaded[EffectKindCount] = {};
  for (int k = 0; k < EffectKindCount; ++k) {
    place[k] = s.Place[k];
    enabled[k] = s.Do[k];
  }
  for (int pass = 0; pass < 2; ++pass) {
    for (int k = 0; k < EffectKindCount; ++k) {
      std::string name = (pass == 0 ? "Place" : "Do") + EffectName(EffectKind(k));
      const RegValue* v = store.Find(kSettingsKey, name);
      if (v == nullptr) {
        if (!strict || AddedLater(name)) continue;
        error = FailedGet(name);
        return false;
      }
      if (v->type != RegType::Dword) {
        error = InvalidType(name);
        return false;
      }
      if (pass == 0) {
        int loaded = int32_t(v->dword);
        // A kept effect standing on a row the file gives to another one moves to that one's
        // old row, so that a partial file puts its effects where it says.
        if (!strict)
          for (int j = 0; j < EffectKindCount; ++j)
            if (j != k && !placeLoaded[j] && place[j] == loaded) place[j] = place[k];
        place[k] = loaded;
        placeLoaded[k] = true;
      } else {
        enabled[k] = v->dword != 0;
      }
    }
  }
  RebuildEffectRows(s, place, enabled);
  return true;
}

bool SetStoredValue(ConversionSettings& s, const std::string& name, const std::string& text,
                    std::string& error) {
  auto bad = [&](const char* what) {
    error = "--set " + name + "=" + text + ": " + name + " must be " + what;
    return false;
  };
  for (const EffectParam* p : AllValues()) {
    if (!SameText(p->storedName, name)) continue;
    std::string why;
    // A value whose range depends on another one is checked with the record's other values:
    // "--set ResizeMethod=4" with a width of 20000 is refused, as the other order is.
    ConversionSettings changed = s;
    if (ParseParamValueAs(*p, p->storedName, changed, text, why) &&
        CheckDependentRanges(*TableOf(*p), changed, true, why)) {
      s = std::move(changed);
      return true;
    }
    error = "--set " + name + "=" + text + ": " + why;
    return false;
  }
  for (int k = 0; k < EffectKindCount; ++k) {
    std::string effect = EffectName(EffectKind(k));
    bool isPlace = SameText(name, "Place" + effect);
    bool isDo = SameText(name, "Do" + effect);
    if (!isPlace && !isDo) continue;
    int place[EffectKindCount];
    bool enabled[EffectKindCount];
    for (int j = 0; j < EffectKindCount; ++j) {
      place[j] = s.Place[j];
      enabled[j] = s.Do[j];
    }
    if (isPlace) {
      int v;
      if (!ParseWholeNumber(text, v)) return bad("a whole number");
      // Moving an effect to a row moves the effect that was there to this one's old row.
      for (int j = 0; j < EffectKindCount; ++j)
        if (j != k && place[j] == v) place[j] = place[k];
      place[k] = v;
    } else {
      bool v;
      if (!ParseFlagText(text, v)) return bad("0, 1, true or false");
      enabled[k] = v;
    }
    RebuildEffectRows(s, place, enabled);
    return true;
  }
  error = "--set: unknown value name '" + name + "'";
  return false;
}
