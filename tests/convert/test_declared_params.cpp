// The declared parameters: every effect and general setting reaches its record field and its
// stored value through one table, the dialogs can be built from it, and the enabling rules
// follow the values they depend on.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "convert/effect_table.h"

namespace {

const EffectParam& ParamOf(EffectKind kind, const char* key) {
  const EffectParam* p = FindParam(EffectInfoOf(kind).params, key);
  EXPECT_NE(p, nullptr) << key;
  return *p;
}

bool Enabled(EffectKind kind, const char* key, const ConversionSettings& s) {
  return IsParamEnabled(EffectInfoOf(kind).params, ParamOf(kind, key), s);
}

}  // namespace

TEST(DeclaredParams, EveryEffectWithSettingsHasADialogWithDistinctControls) {
  for (const EffectInfo& e : EffectTable()) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(e.dialogClass != nullptr, !e.params.empty());
    EXPECT_EQ(e.dialogCaption != nullptr, !e.params.empty());
    std::set<std::string> controls, keys;
    for (const EffectParam& p : e.params) {
      EXPECT_TRUE(keys.insert(p.key).second) << p.key;
      if (p.control == nullptr) {
        // Only the parts of the Add Text font go without a control of their own.
        EXPECT_EQ(p.controlKind, ControlKind::Font) << p.key;
        continue;
      }
      EXPECT_TRUE(controls.insert(p.control).second) << p.control;
      EXPECT_NE(p.label, nullptr) << p.key;
      bool listed = p.controlKind == ControlKind::DropDown ||
                    p.controlKind == ControlKind::RadioGroup;
      EXPECT_EQ(p.choices != nullptr, listed) << p.key;
      if (p.controlKind == ControlKind::RadioGroup) {
        EXPECT_GT(p.columns, 0) << p.key;
      }
      if (listed) {
        EXPECT_EQ(p.accepted.max, int(p.choices->size()) - 1) << p.key;
      }
      if (p.enabledWhen.key != nullptr) {
        EXPECT_NE(FindParam(e.params, p.enabledWhen.key), nullptr) << p.key;
      }
    }
  }
}

TEST(DeclaredParams, EnablingRulesFollowTheValuesTheyDependOn) {
  // Each case sets one parameter by its text and asks whether another one's control is enabled.
  struct Case {
    EffectKind kind;
    const char* setKey;
    const char* text;
    const char* key;
    bool enabled;
  };
  using E = EffectKind;
  const Case cases[] = {
      {E::Resize, "mode", "0", "width", true},      {E::Resize, "mode", "0", "height", true},
      {E::Resize, "mode", "1", "width", true},      {E::Resize, "mode", "1", "height", false},
      {E::Resize, "mode", "2", "width", false},     {E::Resize, "mode", "2", "height", true},
      {E::Resize, "mode", "2", "kernel", true},     {E::Threshold, "optimal", "1", "level", false},
      {E::Threshold, "optimal", "0", "level", true},
      {E::AddText, "background", "0", "opacity", false},
      {E::AddText, "background", "0", "round", false},
      {E::AddText, "background", "0", "backgroundcolor", false},
      {E::AddText, "background", "0", "x", true},
      {E::AddText, "background", "1", "opacity", true},
      {E::AddText, "background", "1", "round", true},
      {E::AddText, "background", "1", "backgroundcolor", true},
  };
  for (const Case& c : cases) {
    ConversionSettings s;
    std::string error;
    ASSERT_TRUE(ParseParamValue(ParamOf(c.kind, c.setKey), s, c.text, error)) << error;
    EXPECT_EQ(Enabled(c.kind, c.key, s), c.enabled)
        << EffectInfoOf(c.kind).name << " " << c.setKey << "=" << c.text << ": " << c.key;
  }
  // The start-up Threshold dialog shows its level disabled under a checked "Optimal".
  EXPECT_FALSE(Enabled(EffectKind::Threshold, "level", ConversionSettings()));
}
