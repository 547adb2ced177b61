// The stored defaults: value names and types, the effect list rebuild, --set.
#include <gtest/gtest.h>

#include <algorithm>

#include "convert/effect_table.h"
#include "convert/param_text.h"
#include "convert/stored_defaults.h"

namespace {

int Row(const ConversionSettings& s, EffectKind k) { return s.Place[int(k)]; }

}  // namespace

TEST(StoredDefaults, SaveWritesTheFixedNamesAndTypes) {
  ConversionSettings s = FactorySettings();
  s.LightBrightness = -20;
  s.GammaGamma = 2.7;
  s.OutputType = "";  // joining: no type selected
  s.TransColor = 0x00112233;
  RegistryStore store;
  SaveStoredDefaults(s, store);
  int32_t v = 0;
  ASSERT_TRUE(store.ReadDword(kSettingsKey, "LightBrightness", v));
  EXPECT_EQ(uint32_t(v), 0xFFFFFFECu);
  ASSERT_TRUE(store.ReadDword(kSettingsKey, "GammaGamma", v));
  EXPECT_EQ(v, 2);
  ASSERT_TRUE(store.ReadDword(kSettingsKey, "OutputType", v));
  EXPECT_EQ(v, -1);
  std::vector<uint8_t> c;
  ASSERT_TRUE(store.ReadBinary(kSettingsKey, "TransColor", c));
  EXPECT_EQ(c, (std::vector<uint8_t>{0x33, 0x22, 0x11, 0x00}));
  for (const char* name : {"RoateDegrees", "RoateOverflowMethod", "RoateMethod", "PlaceRed",
                           "PlaceGreen", "PlaceBlue", "ReduceBpp", "PlaceAddText", "DoAdjustRgb",
                           "TextFontName", "TextColor", "IncludeSubfolders", "ResizeType"})
    EXPECT_TRUE(store.ValueExists(kSettingsKey, name)) << name;
  EXPECT_FALSE(store.ValueExists(kSettingsKey, "RotateOptimizeRightAngles"));
  // Every name --set knows, and the exact real numbers (gamma, the sharpen and blur radii)
  // beside their whole numbers.
  EXPECT_EQ(store.Values(kSettingsKey).size(), StoredValueNames().size() + 3);
}

TEST(StoredDefaults, RoundTrip) {
  ConversionSettings s = FactorySettings();
  s.OutputType = "PNG";
  s.GammaGamma = 0.5;
  s.TextFont.bold = true;
  s.TextFont.italic = true;
  s.TextFont.name = "DejaVu Serif";
  s.TextText = "a\rb";
  s.ReduceBpp = 2;
  s.TifCompression = 3;  // FAX3: a stored value other than the factory LZW comes back as it is
  EnableEffectNext(s, EffectKind::Rotate);
  EnableEffectNext(s, EffectKind::Resize);
  RegistryStore store;
  SaveStoredDefaults(s, store);
  RegistryStore parsed;
  std::string error;
  ASSERT_TRUE(parsed.Parse(store.Serialize(), "x", error)) << error;
  ConversionSettings back = StartupSettings();
  ASSERT_TRUE(LoadStoredDefaults(parsed, back, MissingValues::Fail, error)) << error;
  EXPECT_EQ(back.OutputType, "PNG");
  EXPECT_EQ(back.GammaGamma, 0.5);  // the exact text beside the whole number
  EXPECT_TRUE(back.TextFont.bold);
  EXPECT_TRUE(back.TextFont.italic);
  EXPECT_FALSE(back.TextFont.underline);
  EXPECT_EQ(back.TextFont.name, "DejaVu Serif");
  EXPECT_EQ(back.TextText, "a\rb");
  EXPECT_EQ(back.ReduceBpp, 2);
  EXPECT_EQ(back.TifCompression, 3);
  EXPECT_EQ(back.TransColor, ColorWhite);
  EXPECT_TRUE(back.Do[int(EffectKind::Rotate)]);
  EXPECT_TRUE(back.Do[int(EffectKind::Resize)]);
  EXPECT_LT(Row(back, EffectKind::Rotate), Row(back, EffectKind::Resize));
}

TEST(StoredDefaults, RebuildPutsCheckMarksOnTheirOwnRows) {
  ConversionSettings s;
  int place[EffectKindCount];
  bool enabled[EffectKindCount] = {};
  for (int k = 0; k < EffectKindCount; ++k) place[k] = k;
  place[int(EffectKind::Gamma)] = 99;  // out of range
  enabled[int(EffectKind::Gamma)] = true;
  place[int(EffectKind::Dither)] = 11;  // shares row 11 with Median, after it
  place[int(EffectKind::Median)] = 11;
  enabled[int(EffectKind::Dither)] = true;
  place[int(EffectKind::Negative)] = -1;  // missing
  enabled[int(EffectKind::Threshold)] = true;
  RebuildEffectRows(s, place, enabled);
  std::vector<EffectKind> rows = EffectRows(s);
  ASSERT_EQ(rows.size(), size_t(EffectKindCount));
  // Each effect has exactly one row.
  std::vector<bool> seen(EffectKindCount);
  for (EffectKind k : rows) {
    EXPECT_FALSE(seen[int(k)]);
    seen[int(k)] = true;
  }
  EXPECT_EQ(rows[10], EffectKind::Median);
  EXPECT_EQ(rows[11], EffectKind::Dither);
  EXPECT_TRUE(s.Do[int(EffectKind::Dither)]);
  EXPECT_FALSE(s.Do[int(EffectKind::Median)]);
  EXPECT_TRUE(s.Do[int(EffectKind::Threshold)]);
  // Out of range and missing: at the end, unchecked.
  EXPECT_EQ(rows[EffectKindCount - 2], EffectKind::Gamma);
  EXPECT_EQ(rows[EffectKindCount - 1], EffectKind::Negative);
  EXPECT_FALSE(s.Do[int(EffectKind::Gamma)]);
}

TEST(StoredDefaults, LoadErrors) {
  ConversionSettings s = FactorySettings();
  RegistryStore store;
  SaveStoredDefaults(s, store);
  std::string error;

  RegistryStore wrongType = store;
  wrongType.WriteString(kSettingsKey, "ImageQuality", "90");
  ConversionSettings a = StartupSettings();
  EXPECT_FALSE(LoadStoredDefaults(wrongType, a, MissingValues::Keep, error));
  EXPECT_EQ(error, "Invalid data type for 'ImageQuality'");
  EXPECT_EQ(a.JoinType, JoinKind::None);  // values before it stay applied

  RegistryStore shortColour = store;
  shortColour.WriteBinary(kSettingsKey, "TransColor", {1, 2});
  EXPECT_FALSE(LoadStoredDefaults(shortColour, a, MissingValues::Keep, error));
  EXPECT_EQ(error, "Invalid data type for 'TransColor'");

  // The window's load wants every int and flag; --settings keeps what is not there.
  RegistryStore partial;
  partial.WriteDword(kSettingsKey, "ImageQuality", 33);
  partial.WriteDword(kSettingsKey, "PlaceGamma", 0);
  partial.WriteDword(kSettingsKey, "DoGamma", 1);
  ConversionSettings b = StartupSettings();
  EXPECT_FALSE(LoadStoredDefaults(partial, b, MissingValues::Fail, error));
  EXPECT_EQ(error, "Failed to get data for 'OutputType'");
  ConversionSettings c = StartupSettings();
  c.GifLoops = 9;
  ASSERT_TRUE(LoadStoredDefaults(partial, c, MissingValues::Keep, error)) << error;
  EXPECT_EQ(c.ImageQuality, 33);
  EXPECT_EQ(c.GifLoops, 9);
  EXPECT_EQ(EffectRows(c)[0], EffectKind::Gamma);
  EXPECT_TRUE(c.Do[int(EffectKind::Gamma)]);

  RegistryStore empty;  // no key: nothing loaded, no error
  ConversionSettings d = StartupSettings();
  EXPECT_TRUE(LoadStoredDefaults(empty, d, MissingValues::Fail, error));
}

// Settings saved before a value existed lack it (WebpLossless before WebP output,
// ResizeShrinkOnly before "only shrink larger pictures", AutoOrient before the window's
// "Auto-orient by EXIF"): the window's strict load still takes
// them, keeping the flag as it was; a flag that is there is read.
TEST(StoredDefaults, SettingsFromBeforeAValueExistedStillLoad) {
  struct Case {
    const char* name;
    bool ConversionSettings::*flag;
  };
  const Case cases[] = {{"WebpLossless", &ConversionSettings::WebpLossless},
                        {"ResizeShrinkOnly", &ConversionSettings::ResizeShrinkOnly},
                        {"AutoOrient", &ConversionSettings::AutoOrient}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConversionSettings saved = FactorySettings();
    saved.ImageQuality = 61;
    saved.ResizeMode = ResizeKind::Fit;
    RegistryStore full;
    SaveStoredDefaults(saved, full);
    ASSERT_NE(full.Find(kSettingsKey, c.name), nullptr);
    RegistryStore older;
    for (const RegValue& v : full.Values(kSettingsKey)) {
      if (v.name == c.name) continue;
      if (v.type == RegType::Dword) older.WriteDword(kSettingsKey, v.name, int32_t(v.dword));
      else if (v.type == RegType::String) older.WriteString(kSettingsKey, v.name, v.text);
      else older.WriteBinary(kSettingsKey, v.name, v.bytes);
    }
    ConversionSettings loaded = StartupSettings();
    loaded.*c.flag = true;
    std::string error;
    ASSERT_TRUE(LoadStoredDefaults(older, loaded, MissingValues::Fail, error)) << error;
    EXPECT_EQ(loaded.ImageQuality, 61);
    EXPECT_EQ(loaded.ResizeMode, ResizeKind::Fit);
    EXPECT_TRUE(loaded.*c.flag);
    full.WriteDword(kSettingsKey, c.name, 0);
    ASSERT_TRUE(LoadStoredDefaults(full, loaded, MissingValues::Fail, error)) << error;
    EXPECT_FALSE(loaded.*c.flag);
  }
}

// A settings file of the first release holds these values and no others: the window's strict
// load takes it whole. A stored row added since without saying so (addedLater) would make the
// window refuse every older settings file.
TEST(StoredDefaults, SettingsOfTheFirstReleaseStillLoad) {
  const std::string firstRelease =
      "OutputType OutputDirectory JoinType ImagesPerRow Inline IncludeSubfolders "
      "CopyFolderStructure WhenEncounterName GifFrameTime GifLoops LoopForever ImageQuality "
      "GifCompression TifCompression UseTrans TransColor ResizeMethod ResizeWidth ResizeHeight "
      "ResizeType ResizeOverflow ResizeDisableAveraging ReduceBpp RoateDegrees "
      "RoateOverflowMethod RoateMethod RotateBackgroundColor RotateKeepOriginalSize CropLeft "
      "CropTop CropRight CropBottom ThumbWidth ThumbHeight ThumbColor TextText TextPosX TextPosY "
      "TextAlign TextAddBackground TextBorderColor TextOpacity TextRound TextFontSize "
      "TextFontName TextFontBold TextFontItalic TextFontUnderline TextColor RepairRadius "
      "RepairNiterations RepairColorspace PlaceRed PlaceGreen PlaceBlue GammaGamma MedianRadius "
      "DilateRadius ErodeRadius LightBrightness LightContrast ColorizeHue ColorizeSat "
      "ThresholdLevel ThresholdOptimal ";
  ConversionSettings saved = FactorySettings();
  saved.ImageQuality = 61;
  RegistryStore full;
  SaveStoredDefaults(saved, full);
  RegistryStore older;
  int kept = 0;
  for (const RegValue& v : full.Values(kSettingsKey)) {
    const bool effectRow = v.name.rfind("Place", 0) == 0 || v.name.rfind("Do", 0) == 0;
    if (!effectRow && firstRelease.find(v.name + " ") == std::string::npos) continue;
    if (v.type == RegType::Dword) older.WriteDword(kSettingsKey, v.name, int32_t(v.dword));
    else if (v.type == RegType::String) older.WriteString(kSettingsKey, v.name, v.text);
    else older.WriteBinary(kSettingsKey, v.name, v.bytes);
    ++kept;
  }
  EXPECT_GT(kept, 100);
  ConversionSettings loaded = StartupSettings();
  std::string error;
  EXPECT_TRUE(LoadStoredDefaults(older, loaded, MissingValues::Fail, error)) << error;
  EXPECT_EQ(loaded.ImageQuality, 61);
}

TEST(StoredDefaults, SetByName) {
  ConversionSettings s = FactorySettings();
  std::string error;
  EXPECT_TRUE(SetStoredValue(s, "ImageQuality", "90", error));
  EXPECT_EQ(s.ImageQuality, 90);
  EXPECT_TRUE(SetStoredValue(s, "outputtype", "9", error));
  EXPECT_EQ(s.OutputType, "PNG");
  EXPECT_TRUE(SetStoredValue(s, "OutputType", "tif", error));
  EXPECT_EQ(s.OutputType, "TIF");
  EXPECT_TRUE(SetStoredValue(s, "TransColor", "FF8000", error));
  EXPECT_EQ(s.TransColor, 0x000080FFu);
  EXPECT_TRUE(SetStoredValue(s, "GammaGamma", "1.8", error));
  EXPECT_DOUBLE_EQ(s.GammaGamma, 1.8);
  EXPECT_TRUE(SetStoredValue(s, "LoopForever", "false", error));
  EXPECT_FALSE(s.LoopForever);
  EXPECT_TRUE(SetStoredValue(s, "DoMirror", "1", error));
  EXPECT_TRUE(SetStoredValue(s, "PlaceMirror", "0", error));
  EXPECT_EQ(EffectRows(s)[0], EffectKind::Mirror);
  EXPECT_EQ(Row(s, EffectKind::Resize), 2);  // took Mirror's old row
  EXPECT_TRUE(s.Do[int(EffectKind::Mirror)]);

  EXPECT_FALSE(SetStoredValue(s, "ImageQuality", "ninety", error));
  EXPECT_NE(error.find("ImageQuality"), std::string::npos);
  EXPECT_FALSE(SetStoredValue(s, "NoSuchValue", "1", error));
  EXPECT_NE(error.find("NoSuchValue"), std::string::npos);
  EXPECT_TRUE(SetStoredValue(s, "OutputType", "16", error));
  EXPECT_EQ(s.OutputType, "WEBP");
  EXPECT_TRUE(SetStoredValue(s, "OutputType", "19", error));
  EXPECT_EQ(s.OutputType, "JXL");
  EXPECT_FALSE(SetStoredValue(s, "OutputType", "20", error));
  EXPECT_FALSE(SetStoredValue(s, "TransColor", "12345", error));
}

TEST(EffectTable, ParametersAndNames) {
  ASSERT_EQ(EffectTable().size(), size_t(EffectKindCount));
  for (int k = 0; k < EffectKindCount; ++k) EXPECT_EQ(int(EffectTable()[size_t(k)].kind), k);
  EXPECT_EQ(FindEffect("addtext")->kind, EffectKind::AddText);
  EXPECT_EQ(FindEffect("Nope"), nullptr);
  EXPECT_EQ(ListIndexFromText(KernelNames(), "nearestneighbour"), 0);
  EXPECT_EQ(ListIndexFromText(KernelNames(), "Lanczos"), 5);
  EXPECT_EQ(ListIndexFromText(KernelNames(), "15"), 15);
  EXPECT_EQ(ListIndexFromText(KernelNames(), "16"), -1);
  EXPECT_EQ(ListIndexFromText(AlignNames(), "bottomright"), 3);

  ConversionSettings s;
  std::string error;
  const EffectInfo& bpp = EffectInfoOf(EffectKind::Bpp);
  EXPECT_TRUE(ParseParamValue(bpp.params[0], s, "24", error));
  EXPECT_EQ(s.ReduceBpp, 3);
  EXPECT_FALSE(ParseParamValue(bpp.params[0], s, "16", error));
  EXPECT_NE(error.find("bits"), std::string::npos);
  const EffectInfo& rotate = EffectInfoOf(EffectKind::Rotate);
  EXPECT_TRUE(ParseParamValue(rotate.params[3], s, "FF0000", error));  // background
  EXPECT_EQ(s.RotateBackgroundColor, 0x000000FFu);  // red lowest
  EXPECT_FALSE(ParseParamValue(rotate.params[0], s, "9x", error));
}

// Gamma is stored as a whole number for older builds and as exact text beside it; the text wins
// when it is there, for the window and for --settings alike.
TEST(StoredDefaults, GammaKeepsItsExactValueBesideTheWholeNumber) {
  for (double gamma : {0.5, 2.7, 1.0, 0.1, 4.95}) {
    ConversionSettings s = StartupSettings();
    s.GammaGamma = gamma;
    RegistryStore store;
    SaveStoredDefaults(s, store);
    int32_t whole = -1;
    ASSERT_TRUE(store.ReadDword(kSettingsKey, "GammaGamma", whole));
    EXPECT_EQ(whole, int32_t(gamma));
    for (MissingValues mode : {MissingValues::Fail, MissingValues::Keep}) {
      ConversionSettings back = StartupSettings();
      std::string error;
      ASSERT_TRUE(LoadStoredDefaults(store, back, mode, error)) << error;
      EXPECT_EQ(back.GammaGamma, gamma);
    }
  }

  ConversionSettings s = StartupSettings();
  s.GammaGamma = 2.7;
  RegistryStore store;
  SaveStoredDefaults(s, store);
  std::string error;
  // A file from a build that wrote only the whole number.
  RegistryStore older;
  for (const RegValue& v : store.Values(kSettingsKey))
    if (v.name != "GammaGammaText") {
      if (v.type == RegType::Dword) older.WriteDword(kSettingsKey, v.name, int32_t(v.dword));
      if (v.type == RegType::String) older.WriteString(kSettingsKey, v.name, v.text);
      if (v.type == RegType::Binary) older.WriteBinary(kSettingsKey, v.name, v.bytes);
    }
  ConversionSettings back = StartupSettings();
  ASSERT_TRUE(LoadStoredDefaults(older, back, MissingValues::Fail, error)) << error;
  EXPECT_EQ(back.GammaGamma, 2.0);

  // Text that is no number, or a value of another type, is reported by its name.
  for (int bad = 0; bad < 3; ++bad) {
    RegistryStore damaged = store;
    if (bad == 0) damaged.WriteString(kSettingsKey, "GammaGammaText", "2,7");
    if (bad == 1) damaged.WriteString(kSettingsKey, "GammaGammaText", "nan");
    if (bad == 2) damaged.WriteDword(kSettingsKey, "GammaGammaText", 3);
    ConversionSettings c = StartupSettings();
    EXPECT_FALSE(LoadStoredDefaults(damaged, c, MissingValues::Fail, error));
    EXPECT_EQ(error, "Invalid data type for 'GammaGammaText'") << bad;
  }
}

// The encoder choices are stored after every older value; a file saved before them loads under
// the window's strict rule with the start-up choices, and each choice survives a save.
TEST(StoredDefaults, EncoderChoicesAreAddedAtTheEnd) {
  const std::vector<std::string> added = {
      "JpegProgressive", "JpegOptimize", "JpegSubsampling", "PngLevel",  "PngPalette",
      "WebpMethod",      "WebpNearLossless", "AvifSpeed",   "AvifChroma", "AvifDepth",
      "AvifLossless",    "HeicSpeed",    "HeicChroma",      "HeicDepth", "JxlEffort",
      "JxlLossless",     "MaxSize",      "RawPreview"};
  ConversionSettings saved = FactorySettings();
  saved.JpegSubsampling = 2;
  saved.PngLevel = 9;
  saved.AvifSpeed = 1;
  saved.HeicDepth = 1;
  saved.JxlLossless = true;
  saved.MaxSize = 204800;
  RegistryStore full;
  SaveStoredDefaults(saved, full);
  const std::vector<RegValue> values = full.Values(kSettingsKey);
  std::vector<std::string> general;
  for (const EffectParam& p : GeneralSettingTable()) general.push_back(p.storedName);
  // One block after every value of the first release (later rows may follow it).
  const auto first = std::find(general.begin(), general.end(), added.front());
  ASSERT_GE(general.end() - first, long(added.size()));
  EXPECT_GT(first - general.begin(),
            std::find(general.begin(), general.end(), "TransColor") - general.begin());
  EXPECT_EQ(std::vector<std::string>(first, first + long(added.size())), added);

  ConversionSettings loaded = StartupSettings();
  std::string error;
  ASSERT_TRUE(LoadStoredDefaults(full, loaded, MissingValues::Fail, error)) << error;
  EXPECT_EQ(loaded.JpegSubsampling, 2);
  EXPECT_EQ(loaded.PngLevel, 9);
  EXPECT_EQ(loaded.AvifSpeed, 1);
  EXPECT_EQ(loaded.HeicDepth, 1);
  EXPECT_TRUE(loaded.JxlLossless);
  EXPECT_EQ(loaded.MaxSize, 204800);

  RegistryStore older;
  for (const RegValue& v : values) {
    if (std::find(added.begin(), added.end(), v.name) != added.end()) continue;
    if (v.type == RegType::Dword) older.WriteDword(kSettingsKey, v.name, int32_t(v.dword));
    else if (v.type == RegType::String) older.WriteString(kSettingsKey, v.name, v.text);
    else older.WriteBinary(kSettingsKey, v.name, v.bytes);
  }
  ConversionSettings old = StartupSettings();
  ASSERT_TRUE(LoadStoredDefaults(older, old, MissingValues::Fail, error)) << error;
  EXPECT_EQ(old.PngLevel, 6);
  EXPECT_EQ(old.AvifSpeed, 6);
  EXPECT_FALSE(old.JxlLossless);
  EXPECT_EQ(old.MaxSize, 0);
}
