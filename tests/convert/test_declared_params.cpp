// The declared parameters: every effect and general setting reaches its record field and its
// stored value through one table, the dialogs and the Settings page can be built from it, and
// the enabling rules follow the values they depend on.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <variant>

#include "convert/effect_table.h"
#include "convert/param_text.h"
#include "convert/stored_defaults.h"

namespace {

struct NamedTable {
  std::string name;
  const std::vector<EffectParam>* params;
};

// The twenty effects' tables and the Settings page's.
std::vector<NamedTable> AllTables() {
  std::vector<NamedTable> out;
  for (const EffectInfo& e : EffectTable()) out.push_back({e.name, &e.params});
  out.push_back({"general", &GeneralSettingTable()});
  return out;
}

std::string FieldText(const FieldRef& ref) {
  std::ostringstream out;
  std::visit(
      [&](auto* field) {
        using T = std::remove_pointer_t<decltype(field)>;
        if constexpr (std::is_enum_v<T>) out << int(*field);
        else out << *field;
      },
      ref);
  return out.str();
}

// A text the parameter accepts whose value differs from the factory one; list items are given
// by their name, spaces and all.
std::string OtherValue(const EffectParam& p) {
  ConversionSettings factory = FactorySettings();
  FieldRef ref = p.field(factory);
  switch (p.kind) {
    case ParamKind::Flag: return FieldNumber(ref) != 0 ? "false" : "true";
    case ParamKind::Colour: return "123456";
    case ParamKind::Text: return "Tessaly \xC3\xA9t\xC3\xA9";
    // A whole part of its own as well, so that the stored whole number changes too.
    case ParamKind::Real: return *std::get<double*>(ref) == 2.0 ? "3.5" : "2.5";
    case ParamKind::Bits: return "8";
    case ParamKind::OutputType: return "png";
    default: {
      const int now = FieldNumber(ref);
      if (p.choices != nullptr) {
        const int last = int(p.choices->size()) - 1;
        return (*p.choices)[size_t(now == last ? 0 : last)];
      }
      return std::to_string(now == p.accepted.max ? p.accepted.min : p.accepted.max);
    }
  }
}

std::map<std::string, std::string> StoredValues(const ConversionSettings& s) {
  RegistryStore store;
  SaveStoredDefaults(s, store);
  std::map<std::string, std::string> out;
  for (const RegValue& v : store.Values(kSettingsKey))
    out[v.name] = std::to_string(int(v.type)) + ":" + std::to_string(v.dword) + ":" + v.text +
                  ":" + std::string(v.bytes.begin(), v.bytes.end());
  return out;
}

const EffectParam& ParamOf(const std::vector<EffectParam>& table, const char* key) {
  const EffectParam* p = FindParam(table, key);
  EXPECT_NE(p, nullptr) << key;
  return *p;
}

}  // namespace

// Each stored parameter set by its text, through --effect's reader and through --set, changes
// its own stored value and nothing else, and comes back from the store into a fresh record.
TEST(DeclaredParams, EveryParameterRoundTripsThroughItsFieldAndStoredName) {
  const auto before = StoredValues(FactorySettings());
  std::set<std::string> storedNames;
  for (const NamedTable& t : AllTables()) {
    for (const EffectParam& p : *t.params) {
      SCOPED_TRACE(t.name + " " + p.key);
      const std::string text = OtherValue(p);
      ConversionSettings set = FactorySettings();
      std::string error;
      ASSERT_TRUE(ParseParamValue(p, set, text, error)) << text << ": " << error;
      ConversionSettings factory = FactorySettings();
      EXPECT_NE(FieldText(p.field(set)), FieldText(p.field(factory))) << text;
      if (p.storedName == nullptr) continue;
      EXPECT_TRUE(storedNames.insert(p.storedName).second) << "stored twice";

      ConversionSettings viaSet = FactorySettings();
      ASSERT_TRUE(SetStoredValue(viaSet, p.storedName, text, error)) << error;
      const auto after = StoredValues(set);
      EXPECT_EQ(StoredValues(viaSet), after);
      for (const auto& [name, value] : after) {
        // A real number also keeps its exact text beside the whole number.
        if (name.rfind(p.storedName, 0) != 0) {
          EXPECT_EQ(value, before.at(name)) << name << " changed as well";
        } else if (name == p.storedName) {
          EXPECT_NE(value, before.at(name)) << "not written";
        }
      }

      RegistryStore store;
      SaveStoredDefaults(set, store);
      ConversionSettings loaded = FactorySettings();
      ASSERT_TRUE(LoadStoredDefaults(store, loaded, MissingValues::Fail, error)) << error;
      EXPECT_EQ(FieldText(p.field(loaded)), FieldText(p.field(set)));
    }
  }
}

TEST(DeclaredParams, EveryTableCanBuildItsWindow) {
  for (const NamedTable& t : AllTables()) {
    SCOPED_TRACE(t.name);
    std::set<std::string> controls, keys;
    for (const EffectParam& p : *t.params) {
      EXPECT_TRUE(keys.insert(p.key).second) << p.key;
      EXPECT_EQ(FindParam(*t.params, p.key), &p) << p.key;
      if (p.control == nullptr) {
        // Only the parts of the Add Text font go without a control of their own.
        EXPECT_EQ(p.controlKind, ControlKind::Font) << p.key;
        continue;
      }
      EXPECT_TRUE(controls.insert(p.control).second) << p.control << " twice";
      EXPECT_NE(p.label, nullptr) << p.key;
      const bool listed =
          p.controlKind == ControlKind::DropDown || p.controlKind == ControlKind::RadioGroup;
      EXPECT_EQ(p.choices != nullptr, listed) << p.key;
      if (p.controlKind == ControlKind::RadioGroup) {
        EXPECT_GT(p.columns, 0) << p.key;
      }
      if (p.controlKind == ControlKind::NumberBox) {
        EXPECT_LT(p.arrows.min, p.arrows.max) << p.key;
      }
      if (p.words != nullptr) {
        ASSERT_NE(p.choices, nullptr) << p.key;
        EXPECT_EQ(p.words->size(), p.choices->size()) << p.key;
      }
      for (const EnabledWhen* when : {&p.enabledWhen, &p.andWhen, &p.otherRange.when})
        if (when->key != nullptr) {
          EXPECT_NE(FindParam(*t.params, when->key), nullptr) << p.key << " on " << when->key;
        }
    }
  }
  for (const EffectInfo& e : EffectTable()) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(e.dialogClass != nullptr, !e.params.empty());
    EXPECT_EQ(e.dialogCaption != nullptr, !e.params.empty());
  }
}

TEST(DeclaredParams, EnablingRulesFollowTheValuesTheyDependOn) {
  // Each case sets up to two values by their text and asks whether a control is enabled.
  struct Case {
    const std::vector<EffectParam>* table;
    const char* set1;
    const char* set2;
    const char* key;
    bool enabled;
  };
  const auto* resize = &EffectInfoOf(EffectKind::Resize).params;
  const auto* threshold = &EffectInfoOf(EffectKind::Threshold).params;
  const auto* text = &EffectInfoOf(EffectKind::AddText).params;
  const auto* general = &GeneralSettingTable();
  const Case cases[] = {
      {resize, "mode=0", "", "width", true},
      {resize, "mode=0", "", "height", true},
      {resize, "mode=1", "", "width", true},
      {resize, "mode=1", "", "height", false},
      {resize, "mode=2", "", "width", false},
      {resize, "mode=2", "", "height", true},
      {resize, "mode=2", "", "kernel", true},
      {resize, "mode=fit", "", "width", true},
      {resize, "mode=fit", "", "height", true},
      {resize, "mode=percent", "", "width", true},
      {resize, "mode=percent", "", "height", true},
      {resize, "mode=2", "", "shrinkonly", true},
      {threshold, "optimal=1", "", "level", false},
      {threshold, "optimal=0", "", "level", true},
      {text, "background=0", "", "opacity", false},
      {text, "background=0", "", "round", false},
      {text, "background=0", "", "backgroundcolor", false},
      {text, "background=0", "", "x", true},
      {text, "background=1", "", "opacity", true},
      {text, "background=1", "", "round", true},
      {text, "background=1", "", "backgroundcolor", true},
      {general, "jointype=0", "inline=0", "imagesperrow", false},
      {general, "jointype=1", "inline=0", "imagesperrow", true},
      {general, "jointype=2", "inline=1", "imagesperrow", false},
      {general, "jointype=0", "", "inline", false},
      {general, "jointype=3", "loopforever=0", "gifloops", true},
      {general, "jointype=3", "loopforever=1", "gifloops", false},
      {general, "jointype=1", "loopforever=0", "gifloops", false},
      {general, "jointype=3", "", "tifcompression", false},
      {general, "jointype=2", "", "tifcompression", true},
      {general, "jointype=1", "", "whenencountername", false},
      {general, "jointype=0", "", "copyfolderstructure", true},
      {general, "jointype=3", "", "imagequality", true},
      // "Use Transparency" by the output type's format, and for every join.
      {general, "outputtype=gif", "", "usetrans", true},
      {general, "outputtype=png", "", "usetrans", true},
      {general, "outputtype=ico", "", "usetrans", true},
      {general, "outputtype=bmp", "", "usetrans", false},
      {general, "outputtype=webp", "", "usetrans", false},
      {general, "outputtype=bmp", "jointype=2", "usetrans", true},
      {general, "outputtype=jpg", "jointype=3", "usetrans", true},
      {general, "outputtype=png", "usetrans=1", "transcolor", true},
      {general, "outputtype=png", "usetrans=0", "transcolor", false},
      {general, "outputtype=tif", "usetrans=1", "transcolor", false},
  };
  for (const Case& c : cases) {
    ConversionSettings s = FactorySettings();
    for (std::string assignment : {c.set1, c.set2}) {
      if (assignment.empty()) continue;
      size_t eq = assignment.find('=');
      std::string error;
      ASSERT_TRUE(ParseParamValue(ParamOf(*c.table, assignment.substr(0, eq).c_str()), s,
                                  assignment.substr(eq + 1), error))
          << error;
    }
    EXPECT_EQ(IsParamEnabled(*c.table, ParamOf(*c.table, c.key), s), c.enabled)
        << c.set1 << " " << c.set2 << ": " << c.key;
  }
  // The start-up Threshold dialog shows its level disabled under a checked "Optimal".
  EXPECT_FALSE(IsParamEnabled(*threshold, ParamOf(*threshold, "level"), ConversionSettings()));
}

// Out-of-range and malformed texts are refused with the key and the range, and leave the field
// as it was; list items are found by name or index.
TEST(DeclaredParams, ValuesAreCheckedAgainstWhatTheyAccept) {
  struct Case {
    EffectKind kind;
    const char* key;
    const char* text;
    const char* error;  // nullptr: accepted
    const char* field;  // the field afterwards
  };
  using E = EffectKind;
  const Case cases[] = {
      {E::Rotate, "degrees", "400", "degrees must be -360 to 360", "90"},
      {E::Rotate, "degrees", "-360", nullptr, "-360"},
      {E::Rotate, "degrees", " 45 ", nullptr, "45"},
      {E::Colorize, "hue", "256", "hue must be 0 to 255", "0"},
      {E::Colorize, "hue", "255", nullptr, "255"},
      {E::Resize, "width", "0", "width must be 1 to 65535", "100"},
      {E::Resize, "width", "9x", "width must be a whole number", "100"},
      {E::Resize, "width", "65535", nullptr, "65535"},
      {E::Resize, "mode", "5", "mode must be one of both x y fit percent (or 0 to 4)", "0"},
      {E::Resize, "mode", "Y (X - Auto)", nullptr, "2"},
      {E::Resize, "mode", "x(y-auto)", nullptr, "1"},
      {E::Resize, "mode", "FIT", nullptr, "3"},
      {E::Resize, "mode", "Fit inside (keep aspect)", nullptr, "3"},
      {E::Resize, "mode", "percent", nullptr, "4"},
      {E::Resize, "mode", "4", nullptr, "4"},
      {E::Resize, "kernel", "LANCZOS", nullptr, "5"},
      {E::Resize, "kernel", "16", "kernel must be one of", "13"},
      {E::Bpp, "bits", "16", "bits must be 1, 4, 8 or 24", "0"},
      {E::Bpp, "bits", "24", nullptr, "3"},
      {E::Gamma, "gamma", "0", "gamma must be a number above 0 and at most 100", "1"},
      {E::Gamma, "gamma", "0.05", nullptr, "0.05"},
      {E::Light, "contrast", "-101", "contrast must be -100 to 1000", "0"},
      {E::Crop, "left", "-1", "left must be 0 or more", "0"},
      {E::AddText, "opacity", "101", "opacity must be 0 to 100", "50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(EffectInfoOf(c.kind).name) + " " + c.key + "=" + c.text);
    ConversionSettings s = FactorySettings();
    const EffectParam& p = ParamOf(EffectInfoOf(c.kind).params, c.key);
    std::string error;
    EXPECT_EQ(ParseParamValue(p, s, c.text, error), c.error == nullptr) << error;
    if (c.error != nullptr) {
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    EXPECT_EQ(FieldText(p.field(s)), c.field);
  }
}

// Resize's width and height are percentages in percent mode: another range, checked once the
// mode is known whichever key came first, and the arrows of the dialog follow it.
TEST(DeclaredParams, RangesThatDependOnTheMode) {
  const auto& resize = EffectInfoOf(EffectKind::Resize).params;
  const EffectParam& width = ParamOf(resize, "width");
  struct Case {
    const char* mode;
    const char* height;
    const char* error;  // nullptr: accepted
  };
  const Case cases[] = {
      {"percent", "10000", nullptr},
      {"percent", "10001", "height must be 1 to 10000 with mode=percent, not 10001"},
      {"fit", "20000", nullptr},
      {"both", "20000", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.height);
    ConversionSettings s = FactorySettings();
    std::string error;
    ASSERT_TRUE(ParseParamValue(ParamOf(resize, "height"), s, c.height, error)) << error;
    ASSERT_TRUE(ParseParamValue(ParamOf(resize, "mode"), s, c.mode, error)) << error;
    EXPECT_EQ(CheckDependentRanges(resize, s, false, error), c.error == nullptr);
    if (c.error != nullptr) {
      EXPECT_EQ(error, c.error);
    }
  }
  ConversionSettings s = FactorySettings();
  s.ResizeMode = ResizeKind::Percent;
  s.ResizeWidth = 0;
  std::string error;
  EXPECT_FALSE(CheckDependentRanges(resize, s, true, error));
  EXPECT_EQ(error, "ResizeWidth must be 1 to 10000 with ResizeMethod=4, not 0");
  EXPECT_EQ(ArrowRange(resize, width, s).max, 10000);
  s.ResizeMode = ResizeKind::Fit;
  EXPECT_EQ(ArrowRange(resize, width, s).max, 32000);
  EXPECT_EQ(AcceptedText(width), "1 to 65535; 1 to 10000 with mode=percent");
}
