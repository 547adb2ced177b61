// tessaly-batch jobs that move between the command line and the window: the folder structure
// copied below each input folder, the window's stored defaults as a starting point and the
// settings of a run saved as a stored-defaults file.
#include "convert/conversion_settings.h"
#include "convert/settings_file.h"
#include "convert/stored_defaults.h"
#include "platform/registry_store.h"
#include "tests/support/batch_runner.h"

namespace {

using batch_runner::Batch;
using batch_runner::Exists;
using batch_runner::Listing;
using batch_runner::MakeBmp;
using batch_runner::Result;

struct JobsTest : ::testing::Test {
  ScratchDir dir;
  void SetUp() override {
    MakeBmp(dir.File("tree/top.bmp"), 3, 2, MakeRgbQuad(200, 10, 10));
    MakeBmp(dir.File("tree/a/y.bmp"), 4, 2, MakeRgbQuad(10, 200, 10));
    MakeBmp(dir.File("tree/a/b/x.bmp"), 5, 3, MakeRgbQuad(10, 10, 200));
    MakeBmp(dir.File("other/x.bmp"), 2, 2, MakeRgbQuad(90, 90, 90));
  }
  // The window's own settings file (the test runner's XDG_CONFIG_HOME is the scratch folder).
  std::string WindowFile() const { return dir.File("Tessaly/registry.reg"); }
};

// A record as the window might hold it, with values away from every default.
ConversionSettings WindowRecord() {
  ConversionSettings s = StartupSettings();
  s.OutputType = "BMP";
  s.OutputDirectory = "/srv/pictures/out";
  // Checked while BMP cannot carry it: the window keeps the check, so must a round trip.
  s.UseTrans = true;
  s.TransColor = 0x00332211;
  s.WhenEncounterName = SameNamePolicy::AppendNumber;
  s.CopyFolderStructure = true;
  s.IncludeSubfolders = true;
  s.ImageQuality = 33;
  s.TifCompression = 6;
  s.GammaGamma = 2.5;
  s.LightBrightness = -20;
  s.TextText = "say \"hi\"\r\nback\\slash";
  s.TextFont = {"DejaVu Serif", 14, true, false, true, 0x00123456};
  s.RotateBackgroundColor = 0x00ABCDEF;
  EnableEffectNext(s, EffectKind::Gamma);
  EnableEffectNext(s, EffectKind::Resize);
  EnableEffectNext(s, EffectKind::AddText);
  return s;
}

}  // namespace

// --copy-folder-structure=relative: the folders below each input folder named, a file named by
// itself straight into the output folder; the same names as a real run under --dry-run and
// --verbose, and the same-name handling when two inputs meet. "@" in an expected file stands
// for the scratch folder below the root (the bare option's rule).
TEST_F(JobsTest, FolderStructureBelowEachInputFolder) {
  const std::string rel = "--copy-folder-structure=relative";
  const std::string absoluteA = dir.File("tree/a");
  const struct {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> files;  // in out/
    std::string out;                 // standard output, when checked
    std::string message;             // a fragment of standard error, or ""
  } cases[] = {
      {{"-r", rel, "tree"}, 0, {"a/b/x.bmp", "a/y.bmp", "top.bmp"}, "", ""},
      {{"-r", rel, "tree/", "tree/a/b/x.bmp"}, 0, {"a/b/x.bmp", "a/y.bmp", "top.bmp", "x.bmp"},
       "", ""},
      {{rel, "tree", "tree/a/y.bmp"}, 0, {"top.bmp", "y.bmp"}, "", ""},
      {{"-r", rel, absoluteA}, 0, {"b/x.bmp", "y.bmp"}, "", ""},
      {{"-r", rel, "--suffix", "-s", "-t", "png", "--verbose", "tree/a"}, 0,
       {"b/x-s.png", "y-s.png"}, "tree/a/y.bmp -> out/y-s.png\ntree/a/b/x.bmp -> out/b/x-s.png\n",
       ""},
      {{"--dry-run", "-r", rel, "tree"}, 0, {},
       "tree/top.bmp -> out/top.bmp\ntree/a/y.bmp -> out/a/y.bmp\ntree/a/b/x.bmp -> out/a/b/x.bmp\n",
       "3 to write"},
      // tree/a/b/x.bmp and other/x.bmp both give out/x.bmp: told apart under every policy.
      {{"-r", rel, "tree/a/b", "other"}, 0, {"x.bmp", "x-2.bmp"}, "",
       "tessaly-batch: other/x.bmp: shares the output name out/x.bmp with tree/a/b/x.bmp: "
       "written as out/x-2.bmp"},
      {{"-r", rel, "--when-exists", "number", "--verbose", "tree/a/b", "other"}, 0,
       {"x.bmp", "x-2.bmp"}, "tree/a/b/x.bmp -> out/x.bmp\nother/x.bmp -> out/x-2.bmp\n", ""},
      {{"-r", rel, "--when-exists", "overwrite", "tree/a/b", "other"}, 0, {"x.bmp", "x-2.bmp"},
       "", "written as out/x-2.bmp"},
      {{"-r", rel, "--dry-run", "--when-exists", "number", "tree/a/b", "other"}, 0, {},
       "tree/a/b/x.bmp -> out/x.bmp\nother/x.bmp -> out/x-2.bmp\n", ""},
      // The bare option given later brings back the window's rule.
      {{"-r", rel, "--copy-folder-structure", "tree/a/b"}, 0, {"@/tree/a/b/x.bmp"}, "", ""},
  };
  const std::string root = dir.Path().substr(1);
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir.File("out"));
    std::vector<std::string> args = {"-o", "out"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Result r = Batch(dir, args);
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown + "\n" + r.err);
    EXPECT_EQ(r.status, c.status);
    std::vector<std::string> files;
    for (std::string f : c.files) files.push_back(f[0] == '@' ? root + f.substr(1) : f);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(Listing(dir.File("out")), files);
    if (!c.out.empty()) {
      EXPECT_EQ(r.out, c.out);
    }
    if (!c.message.empty()) {
      EXPECT_NE(r.err.find(c.message), std::string::npos);
    }
  }

  std::filesystem::remove_all(dir.File("out"));
  Result bad = Batch(dir, {"--copy-folder-structure=full", "-o", "out", "tree"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--copy-folder-structure takes no value or =relative, not 'full'"),
            std::string::npos)
      << bad.err;
  EXPECT_FALSE(Exists(dir.File("out")));
}

// A file the window saved, read by --settings or --use-defaults and written again by
// --save-settings, holds the same text: nothing of the window's record is lost or changed by
// the command line's own adjustments (here a transparency check BMP output cannot use, and a
// join's empty output type).
TEST_F(JobsTest, WindowSettingsSurviveARoundTrip) {
  ConversionSettings plain = WindowRecord();
  ConversionSettings joined = WindowRecord();
  joined.JoinType = JoinKind::GifAnimation;
  joined.OutputType = "";
  joined.OutputDirectory = "/srv/pictures/anim.gif";
  for (const ConversionSettings* record : {&plain, &joined}) {
    std::string error;
    ASSERT_TRUE(SaveSettingsFile(dir.File("win.reg"), *record, error)) << error;
    ASSERT_TRUE(SaveSettingsFile(WindowFile(), *record, error)) << error;
    const std::string saved = ReadFileBytes(dir.File("win.reg"));
    const struct {
      std::vector<std::string> args;
    } runs[] = {{{"--settings", "win.reg"}}, {{"--use-defaults"}}};
    for (const auto& run : runs) {
      std::filesystem::remove(dir.File("back.reg"));
      std::vector<std::string> args = run.args;
      args.insert(args.end(), {"--save-settings", "back.reg"});
      Result r = Batch(dir, args);
      SCOPED_TRACE(run.args[0] + "\n" + r.err);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");  // a save with nothing to convert says nothing
      EXPECT_EQ(ReadFileBytes(dir.File("back.reg")), saved);
    }
  }
}

// Settings a command line saves are the ones the window loads: its strict load reads every
// value, and a run from the saved file writes the same file as the run with the options.
TEST_F(JobsTest, SavedSettingsLoadInTheWindowAndRunTheSame) {
  const std::vector<std::string> options = {
      "-t", "png", "--quality", "33", "--when-exists", "number", "--copy-folder-structure",
      "--transparent", "0A0AC8", "--effect", "Resize:mode=0,width=7,height=5", "--effect",
      "Mirror", "-o", "jobout"};
  std::vector<std::string> save = options;
  save.insert(save.end(), {"--save-settings", "job.reg"});
  Result r = Batch(dir, save);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(Exists(dir.File("jobout")));  // only saved: no INPUT

  RegistryStore store;
  std::string error;
  ASSERT_TRUE(store.Load(dir.File("job.reg"), error)) << error;
  ConversionSettings window = StartupSettings();
  ASSERT_TRUE(LoadStoredDefaults(store, window, MissingValues::Fail, error)) << error;
  EXPECT_EQ(window.OutputType, "PNG");
  EXPECT_EQ(window.OutputDirectory, dir.File("jobout"));  // absolute: the window has no folder
  EXPECT_EQ(window.ImageQuality, 33);
  EXPECT_EQ(window.WhenEncounterName, SameNamePolicy::AppendNumber);
  EXPECT_TRUE(window.CopyFolderStructure);
  EXPECT_TRUE(window.UseTrans);
  EXPECT_EQ(window.TransColor, 0x00C80A0Au);
  EXPECT_EQ(window.ResizeWidth, 7);
  std::vector<EffectKind> enabled;
  for (EffectKind k : EffectRows(window))
    if (window.Do[int(k)]) enabled.push_back(k);
  EXPECT_EQ(enabled, (std::vector<EffectKind>{EffectKind::Resize, EffectKind::Mirror}));

  std::vector<std::string> direct = options;
  direct.insert(direct.end(), {"-o", "direct", dir.File("tree/top.bmp")});
  ASSERT_EQ(Batch(dir, direct).status, 0);
  ASSERT_EQ(Batch(dir, {"--settings", "job.reg", "-o", "fromfile", dir.File("tree/top.bmp")}).status,
            0);
  const std::string below = dir.Path().substr(1) + "/tree/top.png";
  const std::string bytes = ReadFileBytes(dir.File("direct/" + below));
  EXPECT_FALSE(bytes.empty());
  EXPECT_EQ(ReadFileBytes(dir.File("fromfile/" + below)), bytes);
}

// --use-defaults comes first, then --settings, then the options, wherever they stand; with no
// stored defaults the run starts from the factory values and says so; stored defaults the
// window could not load stop the run before anything is written.
TEST_F(JobsTest, UseDefaultsStartsFromTheWindowsStoredDefaults) {
  ConversionSettings window = StartupSettings();
  window.OutputType = "JPG";
  window.OutputDirectory = "/elsewhere";
  EnableEffectNext(window, EffectKind::Mirror);
  WriteFileBytes(dir.File("png.reg"),
                 "Windows Registry Editor Version 5.00\n\n"
                 "[HKEY_CURRENT_USER\\Software\\Tessaly\\Settings]\n"
                 "\"OutputType\"=dword:00000009\n");
  std::string error;
  ASSERT_TRUE(SaveSettingsFile(dir.File("window.reg"), window, error)) << error;
  const std::string windowText = ReadFileBytes(dir.File("window.reg"));
  const std::string missingValue = windowText.substr(0, windowText.find("\"ImageQuality\"")) +
                                   windowText.substr(windowText.find("\"GifCompression\""));
  const struct {
    std::string stored;  // the window's file; "" for none
    std::vector<std::string> args;
    int status;
    std::vector<std::string> files;  // in out/
    std::string message;             // a fragment of standard error, or ""
  } cases[] = {
      {windowText, {"--use-defaults"}, 0, {"top.jpg"}, ""},
      {windowText, {"--settings", "png.reg", "--use-defaults"}, 0, {"top.png"}, ""},
      {windowText, {"-t", "gif", "--settings", "png.reg", "--use-defaults"}, 0, {"top.gif"}, ""},
      {windowText, {}, 0, {"top.bmp"}, ""},  // read only when asked for
      {"", {"--use-defaults"}, 0, {"top.bmp"},
       "tessaly-batch: --use-defaults: no stored defaults in " + WindowFile() +
           "; starting from the factory defaults\n"},
      {"Windows Registry Editor Version 5.00\n[K]\nzzz\n", {"--use-defaults"}, 2, {},
       "tessaly-batch: --use-defaults: " + WindowFile() + ":3:"},
      {missingValue, {"--use-defaults"}, 2, {},
       "--use-defaults: " + WindowFile() + ": Failed to get data for 'ImageQuality'"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir.File("out"));
    std::filesystem::remove_all(dir.File("Tessaly"));
    if (!c.stored.empty()) {
      std::filesystem::create_directories(dir.File("Tessaly"));
      WriteFileBytes(WindowFile(), c.stored);
    }
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", "out", "tree/top.bmp"});
    Result r = Batch(dir, args);
    SCOPED_TRACE((c.args.empty() ? "" : c.args.back()) + "\n" + r.err);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(Listing(dir.File("out")), c.files);
    if (!c.message.empty()) {
      EXPECT_NE(r.err.find(c.message), std::string::npos);
    }
    if (!c.stored.empty()) {
      EXPECT_EQ(ReadFileBytes(WindowFile()), c.stored);  // read, never written
    }
  }
  // The mirror of the stored chain reached the written file: mirrored, the first column is
  // the last one of the input.
  std::filesystem::create_directories(dir.File("Tessaly"));
  WriteFileBytes(WindowFile(), windowText);
  ASSERT_EQ(Batch(dir, {"--use-defaults", "-t", "bmp", "-o", "out", "tree/top.bmp"}).status, 0);
  Image in, out;
  ASSERT_TRUE(LoadImageFile(in, dir.File("tree/top.bmp").c_str(), ImageFormat::Bmp));
  ASSERT_TRUE(LoadImageFile(out, dir.File("out/top.bmp").c_str(), ImageFormat::Bmp));
  EXPECT_EQ(out.ReadColor(0, 0, false).rgbGreen, in.ReadColor(2, 0, false).rgbGreen);
}

// --save-settings keeps what else the file holds, refuses to replace a file it cannot read,
// names a file it cannot write, and writes nothing (and converts nothing) when it fails or when
// the command line is wrong; --dry-run writes no settings either.
TEST_F(JobsTest, SaveSettingsWritesWholeFilesOnly) {
  WriteFileBytes(dir.File("keep.reg"),
                 "Windows Registry Editor Version 5.00\n\n"
                 "[HKEY_CURRENT_USER\\Software\\Other]\n"
                 "\"Mine\"=\"kept\"\n\n"
                 "[HKEY_CURRENT_USER\\Software\\Tessaly\\Settings]\n"
                 "\"FromANewerBuild\"=dword:00000007\n"
                 "\"ImageQuality\"=dword:00000001\n");
  Result r = Batch(dir, {"--quality", "90", "--save-settings", "keep.reg"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string kept = ReadFileBytes(dir.File("keep.reg"));
  EXPECT_NE(kept.find("\"Mine\"=\"kept\""), std::string::npos) << kept;
  EXPECT_NE(kept.find("\"FromANewerBuild\"=dword:00000007"), std::string::npos) << kept;
  EXPECT_NE(kept.find("\"ImageQuality\"=dword:0000005a"), std::string::npos) << kept;

  std::filesystem::create_directories(dir.File("afolder.reg"));
  const std::string damaged = "Windows Registry Editor Version 5.00\n[K]\nzzz\n";
  WriteFileBytes(dir.File("damaged.reg"), damaged);
  const struct {
    std::vector<std::string> args;
    int status;
    std::string file;     // the settings file named
    bool saved;           // written (otherwise left as it was)
    std::string message;  // a fragment of standard error
  } cases[] = {
      {{"--save-settings", "damaged.reg", "-o", "out", "tree"}, 2, "damaged.reg", false,
       "tessaly-batch: --save-settings: damaged.reg:3:"},
      {{"--save-settings", "afolder.reg", "-o", "out", "tree"}, 2, "afolder.reg", false,
       "tessaly-batch: --save-settings: afolder.reg"},
      {{"--save-settings", "new.reg", "tree"}, 2, "new.reg", false, "-o/--output is required"},
      {{"--save-settings", "new.reg", "--join", "vertical", "-o", "out/all", "tree"}, 2,
       "new.reg", false, "-o out/all: the output file needs an extension"},
      {{"--save-settings", "new.reg", "-o", "afolder.reg/../damaged.reg", "tree"}, 2, "new.reg",
       false, "not a folder"},
      {{"--save-settings", "new.reg", "--quality", "200"}, 2, "new.reg", false, "--quality"},
      {{"--save-settings", "new.reg", "--dry-run", "-o", "out", "tree"}, 0, "new.reg", false,
       "tessaly-batch: --save-settings: new.reg is not written (--dry-run)"},
      {{"--save-settings", "new.reg", "--suffix", "-x", "--when-exists", "skip", "--strip"}, 0,
       "new.reg", true,
       "tessaly-batch: --save-settings: new.reg does not hold --when-exists skip, --suffix "
       "(the window has no such settings)"},
  };
  for (const auto& c : cases) {
    const std::string path = dir.File(c.file);
    const bool regular = std::filesystem::is_regular_file(path);
    const std::string before = regular ? ReadFileBytes(path) : "";
    Result run = Batch(dir, c.args);
    SCOPED_TRACE(c.message + "\n" + run.err);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos);
    EXPECT_FALSE(Exists(dir.File("out")));  // nothing converted, not even a folder made
    if (c.saved) {
      EXPECT_NE(ReadFileBytes(path).find("[HKEY_CURRENT_USER\\Software\\Tessaly\\Settings]"),
                std::string::npos);
    } else {
      EXPECT_EQ(std::filesystem::is_regular_file(path), regular);
      EXPECT_EQ(regular ? ReadFileBytes(path) : "", before);
    }
    std::filesystem::remove(dir.File("new.reg"));
  }
  // No temporary file is left beside the settings.
  for (auto& e : std::filesystem::directory_iterator(dir.Path()))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// Without -o a job set up in the window writes where the window would: the stored settings'
// output folder (from --use-defaults, --settings or --set OutputDirectory), said on standard
// error; -o still wins, and with no folder anywhere -o is required.
TEST_F(JobsTest, StoredOutputFolderServesWithoutO) {
  ConversionSettings window = StartupSettings();
  window.OutputType = "PNG";
  window.OutputDirectory = dir.File("stored-out");
  std::string error;
  ASSERT_TRUE(SaveSettingsFile(dir.File("job.reg"), window, error)) << error;
  const struct {
    std::vector<std::string> args;
    int status;
    std::string folder;  // where top.png is written; "" for nowhere
    std::string message;
  } cases[] = {
      {{"--settings", "job.reg"}, 0, "stored-out",
       "tessaly-batch: no -o given: writing to " + dir.File("stored-out")},
      {{"--settings", "job.reg", "-o", "out"}, 0, "out", ""},
      {{"-t", "png", "--set", "OutputDirectory=set-out"}, 0, "set-out", "writing to set-out"},
      {{"-t", "png"}, 2, "", "-o/--output is required"},
  };
  for (const auto& c : cases) {
    for (const char* f : {"stored-out", "out", "set-out"}) std::filesystem::remove_all(dir.File(f));
    std::vector<std::string> args = c.args;
    args.push_back("tree/top.bmp");
    Result r = Batch(dir, args);
    SCOPED_TRACE(args.front() + " " + args[1] + "\n" + r.err);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err.find("is ignored"), std::string::npos);
    if (!c.message.empty()) {
      EXPECT_NE(r.err.find(c.message), std::string::npos);
    }
    if (!c.folder.empty()) {
      EXPECT_EQ(Listing(dir.File(c.folder)), std::vector<std::string>{"top.png"});
    }
  }
}
