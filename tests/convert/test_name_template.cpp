// Output name templates: every token and modifier against the name it gives, the faults with
// their positions, the counter in the run's order, the picture's date and its fallback, and the
// output size a name is given for against the size the run writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <filesystem>

#include "convert/conversion_run.h"
#include "convert/name_template.h"
#include "convert/output_naming.h"
#include "image/image_file.h"
#include "image/image_metadata.h"
#include "tests/support/corpus.h"
#include "tests/support/scripted_host.h"

namespace {

NameFacts SampleFacts() {
  NameFacts f;
  f.input = "/photos/Holiday/IMG_0042.JPG";
  f.type = "JPG";
  f.number = 7;
  f.width = 640;
  f.height = 480;
  f.date.tm_year = 2024 - 1900;
  f.date.tm_mon = 4;
  f.date.tm_mday = 6;
  f.date.tm_hour = 7;
  f.date.tm_min = 8;
  f.date.tm_sec = 9;
  f.date.tm_wday = 1;
  return f;
}

std::string Expanded(const std::string& text, const NameFacts& facts) {
  NameTemplate t;
  NameTemplateError error;
  if (!t.Parse(text, &error)) return "refused: " + error.message;
  return t.Expand(facts);
}

void MakeBmp(const std::string& path, int w, int h) {
  Image image;
  ASSERT_NE(image.Create(w, h, 24, ImageFormat::Bmp), nullptr);
  // A dark frame of two pixels round a light middle, so that Trim has a border to take.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool edge = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
      image.WriteColor(x, y, edge ? MakeRgbQuad(0, 0, 0) : MakeRgbQuad(200, 180, 160), false);
    }
  ASSERT_TRUE(SaveImageFile(image, path.c_str(), ImageFormat::Bmp));
}

// A little-endian EXIF block: IFD0 with the pointer to an EXIF directory holding
// DateTimeOriginal as `date` (19 characters and the closing zero).
std::vector<uint8_t> ExifWithDate(const std::string& date) {
  std::vector<uint8_t> b = {'I', 'I', 42, 0, 8, 0, 0, 0,
                            // IFD0 at 8: one entry, ExifIfd (34665) LONG 1 -> 26
                            1, 0, 0x69, 0x87, 4, 0, 1, 0, 0, 0, 26, 0, 0, 0, 0, 0, 0, 0,
                            // EXIF IFD at 26: one entry, DateTimeOriginal ASCII 20 at 44
                            1, 0, 0x03, 0x90, 2, 0, 20, 0, 0, 0, 44, 0, 0, 0, 0, 0, 0, 0};
  for (char c : date) b.push_back(uint8_t(c));
  b.push_back(0);
  return b;
}

}  // namespace

TEST(NameTemplate, EveryTokenAndModifier) {
  const NameFacts facts = SampleFacts();
  NameFacts atRoot = facts;
  atRoot.input = "/a.jpg";
  NameFacts oddFolder = facts;
  oddFolder.input = "/photos/new\nyear/.hidden";
  NameFacts big = facts;
  big.number = 12345;
  struct Case {
    const char* text;
    const NameFacts* facts;
    const char* expected;
  };
  const Case cases[] = {
      {"{name}", &facts, "IMG_0042"},
      {"{name:lower}-{ext:lower}", &facts, "img_0042-jpg"},
      {"{ext}", &facts, "JPG"},
      {"{folder}", &facts, "Holiday"},
      {"{folder:upper}_{folder:lower}", &facts, "HOLIDAY_holiday"},
      {"{type}", &facts, "jpg"},
      {"{type:upper}", &facts, "JPG"},
      {"{n}", &facts, "7"},
      {"{n:03}", &facts, "007"},
      {"{n:3}", &facts, "007"},
      {"{n:03}", &big, "12345"},
      {"{date}", &facts, "2024-05-06"},
      {"{date:%Y%m%d_%H%M%S}", &facts, "20240506_070809"},
      {"{date:%H:%M}", &facts, "07:08"},         // a colon inside the format
      {"{date:%b:upper}", &facts, "MAY"},        // the case modifier after a format
      {"{date:%Y/%m}", &facts, "2024_05"},       // a separator from a value becomes '_'
      {"{name}-{width}x{height}", &facts, "IMG_0042-640x480"},
      {"{{{name}}}", &facts, "{IMG_0042}"},
      {"photo {n:02} é", &facts, "photo 07 é"},
      // Never a name that is not a file of its own.
      {"{folder}", &atRoot, "_"},
      {"..", &facts, "__"},
      {".", &facts, "_"},
      {"{folder}{ext}", &oddFolder, "new_year"},  // a line break in a folder name, no extension
      {"{name}", &oddFolder, ".hidden"},
  };
  for (const Case& c : cases) EXPECT_EQ(Expanded(c.text, *c.facts), c.expected) << c.text;
  NameTemplate empty;
  ASSERT_TRUE(empty.Parse(""));
  EXPECT_TRUE(empty.Empty());
}

TEST(NameTemplate, FaultsNamePlaceAndPart) {
  struct Case {
    const char* text;
    const char* message;  // the start of the message
    size_t offset, length;
  };
  const Case cases[] = {
      {"{nme}", "unknown token {nme} at 1", 0, 5},
      {"ab_{Name}", "unknown token {Name} at 4", 3, 6},
      {"é{x}", "unknown token {x} at 2", 2, 3},  // characters are counted, not bytes
      {"{name", "'{' without its '}' at 1", 0, 5},
      {"{n{name}", "'{' without its '}' at 1", 0, 2},
      {"a}b", "'}' without its '{' at 2", 1, 1},
      {"a/b", "'/' at 2", 1, 1},
      {"a\tb", "a control character at 2", 1, 1},
      {"{n:x}", "bad padding {n:x} at 1", 0, 5},
      {"{n:}", "bad padding {n:} at 1", 0, 4},
      {"{width:upper}", "{width:upper} at 1", 0, 13},
      {"{date:}", "an empty date format {date:} at 1", 0, 7},
      {"x{name:03}", "{name:03} at 2", 1, 9},
  };
  for (const Case& c : cases) {
    NameTemplate t;
    NameTemplateError error;
    EXPECT_FALSE(t.Parse(c.text, &error)) << c.text;
    EXPECT_EQ(error.message.rfind(c.message, 0), 0u) << c.text << ": " << error.message;
    EXPECT_EQ(error.offset, c.offset) << c.text;
    EXPECT_EQ(error.length, c.length) << c.text;
    EXPECT_TRUE(t.Empty()) << c.text;
  }
}

TEST(NameTemplate, DateTakenElseModificationTime) {
  std::tm date{};
  ASSERT_TRUE(ExifDateTimeOriginal(ExifWithDate("2021:12:31 23:59:58"), date));
  EXPECT_EQ(date.tm_year, 121);
  EXPECT_EQ(date.tm_mon, 11);
  EXPECT_EQ(date.tm_mday, 31);
  EXPECT_EQ(date.tm_hour, 23);
  EXPECT_EQ(date.tm_sec, 58);
  // A camera with its clock unset, a text that is no date, and no EXIF at all.
  EXPECT_FALSE(ExifDateTimeOriginal(ExifWithDate("0000:00:00 00:00:00"), date));
  EXPECT_FALSE(ExifDateTimeOriginal(ExifWithDate("2021-12-31 23:59:58"), date));
  EXPECT_FALSE(ExifDateTimeOriginal({}, date));

  ScratchDir dir;
  const std::string file = dir.File("x.bmp");
  MakeBmp(file, 4, 4);
  // 2001-02-03 04:05:06 local time as the file's modification time.
  std::tm when{};
  when.tm_year = 101;
  when.tm_mon = 1;
  when.tm_mday = 3;
  when.tm_hour = 4;
  when.tm_min = 5;
  when.tm_sec = 6;
  when.tm_isdst = -1;
  const timeval times[2] = {{mktime(&when), 0}, {mktime(&when), 0}};
  ASSERT_EQ(utimes(file.c_str(), times), 0);
  const std::vector<uint8_t> withDate = ExifWithDate("2021:12:31 23:59:58");
  const std::vector<uint8_t> unset = ExifWithDate("0000:00:00 00:00:00");
  NameFacts facts;
  facts.input = file;
  NameTemplate t;
  ASSERT_TRUE(t.Parse("{date:%Y-%m-%d %H.%M.%S}"));
  ASSERT_TRUE(PictureDate(file, &withDate, facts.date));
  EXPECT_EQ(t.Expand(facts), "2021-12-31 23.59.58");
  ASSERT_TRUE(PictureDate(file, &unset, facts.date));
  EXPECT_EQ(t.Expand(facts), "2001-02-03 04.05.06");
  ASSERT_TRUE(PictureDate(file, nullptr, facts.date));
  EXPECT_EQ(t.Expand(facts), "2001-02-03 04.05.06");
  EXPECT_FALSE(PictureDate(dir.File("missing.bmp"), nullptr, facts.date));

  // A JPEG's own block, read without decoding it.
  const std::string dir2 = CorpusDir();
  if (dir2.empty()) return;
  const std::string jpeg = dir2 + "/jpeg/pillow_exif_gps.jpg";
  ASSERT_TRUE(PictureDate(jpeg, nullptr, facts.date));
  EXPECT_EQ(t.Expand(facts), "2099-09-29 10.10.10");
}

TEST(NameTemplate, CounterFollowsTheRunsOrderAndClashesAreNumbered) {
  ScratchDir dir;
  ConversionSettings s = FactorySettings();
  s.OutputDirectory = dir.File("out");
  s.OutputType = "PNG";
  s.Files = {dir.File("b.bmp"), dir.File("a.bmp"), dir.File("missing.bmp"), dir.File("c.bmp")};
  s.NameTemplate = "{n:04}_{name}";
  s.CounterStart = 10;
  s.CounterStep = 5;
  QuietRunHost host;
  {
    RunContext run(s, host);
    PlanOutputNames(run);
    // A file that cannot be read keeps its place in the numbering.
    EXPECT_EQ(run.plannedNames,
              (std::vector<std::string>{dir.File("out/0010_b.png"), dir.File("out/0015_a.png"),
                                        dir.File("out/0020_missing.png"),
                                        dir.File("out/0025_c.png")}));
  }
  s.NameTemplate = "same";
  RunContext run(s, host);
  PlanOutputNames(run);
  EXPECT_EQ(run.plannedNames,
            (std::vector<std::string>{dir.File("out/same.png"), dir.File("out/same-2.png"),
                                      dir.File("out/same-3.png"), dir.File("out/same-4.png")}));
}

// The size a name shows is the size written: from the header and the chain's geometry, or
// (Trim) from the picture put through the chain.
TEST(NameTemplate, SizeInTheNameIsTheSizeWritten) {
  struct Case {
    const char* label;
    void (*set)(ConversionSettings&);
    const char* type;
  };
  const Case cases[] = {
      {"plain", [](ConversionSettings&) {}, "BMP"},
      {"percent",
       [](ConversionSettings& s) {
         EnableEffectNext(s, EffectKind::Resize);
         s.ResizeMode = ResizeKind::Percent;
         s.ResizeWidth = 33;
         s.ResizeHeight = 71;
       },
       "BMP"},
      {"fit then turned 30 degrees",
       [](ConversionSettings& s) {
         EnableEffectNext(s, EffectKind::Resize);
         s.ResizeMode = ResizeKind::Fit;
         s.ResizeWidth = 40;
         s.ResizeHeight = 40;
         EnableEffectNext(s, EffectKind::Rotate);
         s.RotateDegrees = 30;
       },
       "BMP"},
      {"quarter turn, crop, canvas border",
       [](ConversionSettings& s) {
         EnableEffectNext(s, EffectKind::Rotate);
         s.RotateDegrees = 90;
         s.RotateOptimizeRightAngles = true;
         EnableEffectNext(s, EffectKind::Crop);
         s.CropLeft = 3;
         s.CropTop = 40;
         s.CropRight = 20;
         s.CropBottom = 5;
         EnableEffectNext(s, EffectKind::Canvas);
         s.CanvasMode = 2;
       },
       "BMP"},
      {"thumbnail", [](ConversionSettings& s) { EnableEffectNext(s, EffectKind::Thumbnail); },
       "BMP"},
      {"shrink only leaves it", [](ConversionSettings& s) {
         EnableEffectNext(s, EffectKind::Resize);
         s.ResizeMode = ResizeKind::Both;
         s.ResizeWidth = 500;
         s.ResizeHeight = 500;
         s.ResizeShrinkOnly = true;
       },
       "BMP"},
      {"trim", [](ConversionSettings& s) { EnableEffectNext(s, EffectKind::Trim); }, "BMP"},
      {"enlarged past the icon limit",
       [](ConversionSettings& s) {
         EnableEffectNext(s, EffectKind::Resize);
         s.ResizeWidth = 300;
         s.ResizeHeight = 200;
       },
       "ICO"},
  };
  ScratchDir dir;
  MakeBmp(dir.File("in.bmp"), 37, 23);
  for (const Case& c : cases) {
    ConversionSettings s = FactorySettings();
    s.OutputDirectory = dir.File(std::string("out-") + c.label);
    ForceDirectories(s.OutputDirectory);
    s.OutputType = c.type;
    s.Files = {dir.File("in.bmp")};
    s.NameTemplate = "{width}x{height}";
    c.set(s);
    ScriptedHost host;
    ConversionRun run(s, host);
    run.Run();
    for (const LoggedEntry& entry : host.log)
      EXPECT_NE(entry.item, "Name Shows Another Size") << c.label << ": " << entry.details;
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(s.OutputDirectory))
      written.push_back(entry.path().filename().string());
    ASSERT_EQ(written.size(), 1u) << c.label;
    Image image;
    ASSERT_TRUE(LoadImageFile(image, (s.OutputDirectory + "/" + written[0]).c_str(), 0));
    const std::string type = std::string(".") + (c.type[0] == 'B' ? "bmp" : "ico");
    EXPECT_EQ(written[0],
              std::to_string(image.Width()) + "x" + std::to_string(image.Height()) + type)
        << c.label;
    // The cases that change the size do (else the test would show nothing).
    const bool same = std::string(c.label) == "plain" || std::string(c.label) == "shrink only leaves it";
    EXPECT_EQ(written[0] == "37x23" + type, same) << c.label;
  }
}
