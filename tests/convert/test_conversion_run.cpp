// The plain run, its questions and cancel points, naming and the pre-save steps, driven
// through a scripted host.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "convert/conversion_run.h"
#include "convert/output_naming.h"
#include "image/image_file.h"
#include "tests/support/scripted_host.h"
#include "tests/support/corpus.h"

namespace {

// A small 24-bit picture of one colour, saved as BMP.
void MakeBmp(const std::string& path, int w, int h, RGBQUAD colour = MakeRgbQuad(10, 20, 30)) {
  Image image;
  ASSERT_NE(image.Create(w, h, 24, ImageFormat::Bmp), nullptr);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.WriteColor(x, y, colour, false);
  ASSERT_TRUE(SaveImageFile(image, path.c_str(), ImageFormat::Bmp));
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

struct RunFixture : ::testing::Test {
  ScratchDir dir;
  ConversionSettings settings = FactorySettings();
  ScriptedHost host;

  void SetUp() override {
    settings.OutputDirectory = dir.File("out");
    ForceDirectories(settings.OutputDirectory);
    settings.OutputType = "BMP";
  }
  std::string In(const std::string& name) { return dir.File(name); }
  std::string Out(const std::string& name) { return dir.File("out/" + name); }
  RunOutcome RunOnce() {
    ConversionRun run(settings, host);
    return run.Run();
  }
};

}  // namespace

TEST_F(RunFixture, UnreadableSecondFileAnsweredYes) {
  MakeBmp(In("a.bmp"), 4, 3);
  MakeBmp(In("c.bmp"), 4, 3);
  settings.Files = {In("a.bmp"), In("missing.bmp"), In("c.bmp")};
  RunOutcome outcome = RunOnce();
  std::vector<LoggedEntry> expected = {{LogIcon::Information, "Converting...", ""},
                                       {LogIcon::Error, "Load Error", In("missing.bmp"),
                                        "No such file or directory"},
                                       {LogIcon::Information, "Finished", ""}};
  EXPECT_EQ(host.log, expected);
  ASSERT_EQ(host.questions.size(), 1u);
  EXPECT_EQ(host.questions[0], "Couldn't load " + In("missing.bmp") + "\nContinue?");
  EXPECT_TRUE(Exists(Out("a.bmp")));
  EXPECT_TRUE(Exists(Out("c.bmp")));
  EXPECT_EQ(outcome.saved, 2);
  EXPECT_EQ(outcome.loadErrors, 1);
  EXPECT_FALSE(outcome.stopped);
  EXPECT_EQ(host.statuses.front(), "Converting..." + In("a.bmp"));
}

TEST_F(RunFixture, YesToAllOnLoadErrorsLastsOneRun) {
  MakeBmp(In("ok.bmp"), 2, 2);
  settings.Files = {In("bad1.bmp"), In("bad2.bmp"), In("ok.bmp")};
  host.answers = {Answer::YesToAll};
  ConversionRun run(settings, host);
  run.Run();
  EXPECT_EQ(host.questions.size(), 1u);
  EXPECT_TRUE(Exists(Out("ok.bmp")));
  // The next run asks again.
  host.questions.clear();
  host.answers = {Answer::Yes, Answer::Yes};
  settings.WhenEncounterName = SameNamePolicy::Overwrite;
  run.Run();
  EXPECT_EQ(host.questions.size(), 2u);
}

TEST_F(RunFixture, CancelOnLoadQuestionEndsTheRun) {
  MakeBmp(In("c.bmp"), 2, 2);
  settings.Files = {In("bad.bmp"), In("c.bmp")};
  host.answers = {Answer::Cancel};
  RunOutcome outcome = RunOnce();
  EXPECT_FALSE(Exists(Out("c.bmp")));
  EXPECT_TRUE(outcome.stopped);
  EXPECT_EQ(host.log.back().item, "Finished");
}

// Cancel is polled after the load, before the save and after the save of every file.
TEST_F(RunFixture, CancelAtEachPollPoint) {
  for (const char* n : {"f0.bmp", "f1.bmp", "f2.bmp"}) MakeBmp(In(n), 2, 2);
  struct Case {
    int poll;
    int saved;
  };
  const Case cases[] = {{1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}, {6, 2}, {9, 3}};
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir.File("out"));
    ForceDirectories(dir.File("out"));
    ScriptedHost h;
    h.cancelAtPoll = c.poll;
    settings.Files = {In("f0.bmp"), In("f1.bmp"), In("f2.bmp")};
    ConversionRun run(settings, h);
    RunOutcome outcome = run.Run();
    int saved = 0;
    for (const char* n : {"f0.bmp", "f1.bmp", "f2.bmp"}) saved += Exists(Out(n)) ? 1 : 0;
    EXPECT_EQ(saved, c.saved) << "cancel at poll " << c.poll;
    EXPECT_EQ(outcome.saved, c.saved);
    EXPECT_EQ(outcome.cancelled, c.poll <= 9) << c.poll;
    EXPECT_EQ(h.log.back().item, "Finished");
  }
}

TEST_F(RunFixture, OverwriteQuestionYesCancelYesToAll) {
  MakeBmp(In("a.bmp"), 2, 2);
  MakeBmp(In("b.bmp"), 2, 2);
  MakeBmp(In("c.bmp"), 2, 2);
  settings.Files = {In("a.bmp"), In("b.bmp"), In("c.bmp")};
  settings.WhenEncounterName = SameNamePolicy::PromptUser;
  RunOnce();  // nothing exists yet: no question
  EXPECT_TRUE(host.questions.empty());

  // Yes, then Yes to All: one more question is not asked.
  host.answers = {Answer::Yes, Answer::YesToAll};
  RunOnce();
  ASSERT_EQ(host.questions.size(), 2u);
  EXPECT_EQ(host.questions[0], Out("a.bmp") + " already exists\nOverwrite?");
  EXPECT_EQ(host.questions[1], Out("b.bmp") + " already exists\nOverwrite?");

  // Yes to All does not carry over into the next run; Cancel stops it before the save.
  host.questions.clear();
  std::filesystem::remove(Out("c.bmp"));
  host.answers = {Answer::Cancel};
  RunOutcome outcome = RunOnce();
  EXPECT_EQ(host.questions.size(), 1u);
  EXPECT_TRUE(outcome.stopped);
  EXPECT_FALSE(Exists(Out("c.bmp")));
  EXPECT_EQ(host.log.back().item, "Finished");
}

// Skip leaves one existing output alone and the run goes on; Skip All every later one, for
// this run only. Each skipped file is counted and logged; the others are written.
TEST_F(RunFixture, OverwriteQuestionSkipAndSkipAll) {
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"}) {
    MakeBmp(In(name), 3, 3);
    WriteFileBytes(Out(name), "old");
  }
  settings.Files = {In("a.bmp"), In("b.bmp"), In("c.bmp"), In("d.bmp")};
  settings.WhenEncounterName = SameNamePolicy::PromptUser;
  const struct {
    std::vector<Answer> answers;
    size_t questions;
    std::vector<bool> replaced;  // a, b, c, d
    int skipped;
  } cases[] = {
      {{Answer::Skip, Answer::Yes, Answer::Skip, Answer::Yes}, 4, {false, true, false, true}, 2},
      {{Answer::Yes, Answer::SkipAll}, 2, {true, false, false, false}, 3},
      {{Answer::Skip, Answer::YesToAll}, 2, {false, true, true, true}, 1},
  };
  for (const auto& c : cases) {
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"}) WriteFileBytes(Out(name), "old");
    host = ScriptedHost();
    host.answers.assign(c.answers.begin(), c.answers.end());
    RunOutcome outcome = RunOnce();
    EXPECT_EQ(host.questions.size(), c.questions);
    EXPECT_FALSE(outcome.stopped);
    EXPECT_EQ(outcome.skipped, c.skipped);
    EXPECT_EQ(outcome.saved, 4 - c.skipped);
    int skippedLogged = 0;
    for (const auto& e : host.log) skippedLogged += e.item == "Skipped";
    EXPECT_EQ(skippedLogged, c.skipped);
    const char* names[] = {"a.bmp", "b.bmp", "c.bmp", "d.bmp"};
    for (size_t i = 0; i < 4; ++i)
      EXPECT_EQ(ReadFileBytes(Out(names[i])) != "old", bool(c.replaced[i])) << names[i];
  }
  // Skip All does not carry over into the next run.
  host = ScriptedHost();
  host.answers = {Answer::Cancel};
  RunOnce();
  EXPECT_EQ(host.questions.size(), 1u);
}

// Two inputs of one run that would get one output name are told apart before any work, under
// every policy: the second is numbered with a separator and the log says so. Nothing is asked.
TEST_F(RunFixture, SameNameFromTwoFoldersIsToldApart) {
  ForceDirectories(In("x"));
  ForceDirectories(In("y"));
  MakeBmp(In("x/p.bmp"), 2, 2);
  MakeBmp(In("y/p.bmp"), 3, 3);
  MakeBmp(In("y/p-2.bmp"), 4, 4);  // takes p-2, so the second p gets p-3
  settings.Files = {In("x/p.bmp"), In("y/p.bmp"), In("y/p-2.bmp")};
  for (SameNamePolicy policy : {SameNamePolicy::PromptUser, SameNamePolicy::Overwrite,
                                SameNamePolicy::AppendNumber}) {
    std::filesystem::remove_all(Out(""));
    host = ScriptedHost();
    settings.WhenEncounterName = policy;
    RunOutcome outcome = RunOnce();
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(outcome.saved, 3);
    const std::pair<const char*, int> widths[] = {{"p.bmp", 2}, {"p-3.bmp", 3}, {"p-2.bmp", 4}};
    for (const auto& [name, width] : widths) {
      Image check;
      ASSERT_TRUE(LoadImageFile(check, Out(name).c_str(), ImageFormat::Bmp)) << name;
      EXPECT_EQ(check.Width(), width) << name;
    }
    ASSERT_GE(host.log.size(), 2u);
    EXPECT_EQ(host.log[1], (LoggedEntry{LogIcon::Information, "Renamed", In("y/p.bmp"),
                                        "shares the output name " + Out("p.bmp") + " with " +
                                            In("x/p.bmp") + ": written as " + Out("p-3.bmp")}));
  }
}

TEST_F(RunFixture, AppendNumberAndSkip) {
  MakeBmp(In("Holiday.bmp"), 2, 2);
  settings.Files = {In("Holiday.bmp")};
  settings.OutputType = "PNG";
  settings.WhenEncounterName = SameNamePolicy::AppendNumber;
  auto named = [&] {
    RunContext run(settings, host);
    return MakeOutputName(run, In("Holiday.bmp")).path;
  };
  EXPECT_EQ(named(), Out("Holiday.png"));
  WriteFileBytes(Out("Holiday.png"), "x");
  WriteFileBytes(Out("Holiday-1.png"), "x");
  EXPECT_EQ(named(), Out("Holiday-2.png"));
  // A folder of that name is not a file.
  ForceDirectories(Out("Holiday-2.png"));
  EXPECT_EQ(named(), Out("Holiday-2.png"));

  settings.SkipExisting = true;
  {
    RunContext skipping(settings, host);
    OutputName n = MakeOutputName(skipping, In("Holiday.bmp"));
    EXPECT_TRUE(n.goOn);
    EXPECT_TRUE(n.skip);
  }
  RunOutcome outcome = RunOnce();
  EXPECT_EQ(outcome.skipped, 1);
  EXPECT_EQ(ReadFileBytes(Out("Holiday.png")), "x");
  EXPECT_EQ(host.log[1].item, "Skipped");
  EXPECT_EQ(host.log[1].details, Out("Holiday.png"));
}

TEST(OutputNaming, NamesAndFormats) {
  ConversionSettings s;
  s.OutputDirectory = "/out";
  ScriptedHost host;
  struct Case {
    const char* input;
    const char* type;
    const char* path;
    int format;
  };
  const Case cases[] = {
      {"/pics/Holiday.JPEG", "PNG", "/out/Holiday.png", ImageFormat::Png},
      {"/a/photo.old.jpg", "PNG", "/out/photo.old.png", ImageFormat::Png},
      {"/a/b.c/file", "JPG", "/out/file.jpg", ImageFormat::Jpg},
      {"/a/x.bmp", "JPE", "/out/x.jpe", ImageFormat::Jpg},
      {"/a/x.bmp", "PPM", "/out/x.ppm", ImageFormat::Pnm},
      {"/a/x.bmp", "J2K", "/out/x.j2k", ImageFormat::Jp2},
      {"/a/x.bmp", "WBMP", "/out/x.wbmp", ImageFormat::Wbmp},
      {"x.bmp", "TIF", "/out/x.tif", ImageFormat::Tif},  // a bare name still lands inside
  };
  for (const Case& c : cases) {
    s.OutputType = c.type;
    RunContext run(s, host);
    OutputName n = MakeOutputName(run, c.input);
    EXPECT_TRUE(n.goOn);
    EXPECT_EQ(n.path, c.path) << c.input;
    EXPECT_EQ(n.format, c.format) << c.type;
  }
  s.OutputDirectory = "/";  // a root folder doubles the separator, which the system accepts
  s.OutputType = "BMP";
  RunContext run(s, host);
  EXPECT_EQ(MakeOutputName(run, "/a/x.gif").path, "//x.bmp");
  s.WhenEncounterName = SameNamePolicy(7);  // an unknown policy does not go on
  RunContext unknown(s, host);
  EXPECT_FALSE(MakeOutputName(unknown, "/a/x.gif").goOn);
}

TEST(OutputNaming, RelativeInputFolder) {
  EXPECT_EQ(RelativeInputFolder("/x.jpg"), "");
  EXPECT_EQ(RelativeInputFolder("/a/b/x.jpg"), "a/b/");
  EXPECT_EQ(RelativeInputFolder("/home/ann/pics/a.jpg"), "home/ann/pics/");
  // Normalised: never climbs above the root.
  EXPECT_EQ(RelativeInputFolder("/a/../../b/./x.jpg"), "b/");
  std::string cwd = std::filesystem::current_path().string();
  EXPECT_EQ(RelativeInputFolder("sub/x.jpg"), cwd.substr(1) + "/sub/");
}

TEST(OutputNaming, FolderBelowRoot) {
  const struct {
    const char *path, *root, *folder;
  } cases[] = {
      {"tree/a/b/x.jpg", "tree", "a/b/"},
      {"tree/a/x.jpg", "tree/", "a/"},
      {"tree//a/x.jpg", "tree/", "a/"},
      {"tree/x.jpg", "tree", ""},
      {"./a/x.jpg", ".", "a/"},
      {"/srv/in/a/x.jpg", "/srv/in", "a/"},
      {"/a/x.jpg", "/", "a/"},
      {"x.jpg", "", ""},              // a file given by itself
      {"tree2/a/x.jpg", "tree", ""},  // only a prefix of the name, not a folder above it
      {"other/a/x.jpg", "tree", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FolderBelowRoot(c.path, c.root), c.folder) << c.path << " under " << c.root;
}

TEST_F(RunFixture, CopyFolderStructureCreatesFolders) {
  ForceDirectories(In("a/b"));
  MakeBmp(In("a/b/x.bmp"), 2, 2);
  settings.CopyFolderStructure = true;
  settings.Files = {In("a/b/x.bmp")};
  RunOutcome outcome = RunOnce();
  EXPECT_EQ(outcome.saved, 1);
  std::string expected = dir.File("out/") + RelativeInputFolder(In("a/b/x.bmp")) + "x.bmp";
  EXPECT_TRUE(Exists(expected)) << expected;
}

// An output folder that does not exist yet (typed into the window) is made with its parents;
// a dry run makes none.
TEST_F(RunFixture, MissingOutputFolderIsMade) {
  MakeBmp(In("a.bmp"), 2, 2);
  settings.Files = {In("a.bmp")};
  settings.OutputDirectory = dir.File("dry/run");
  ConversionRun dry(settings, host);
  dry.SetDryRun(true);
  dry.Run();
  EXPECT_FALSE(Exists(dir.File("dry")));
  settings.OutputDirectory = dir.File("new/deeper");
  RunOutcome outcome = RunOnce();
  EXPECT_EQ(outcome.saved, 1);
  EXPECT_EQ(outcome.saveErrors, 0);
  Image image;
  EXPECT_TRUE(LoadImageFile(image, dir.File("new/deeper/a.bmp").c_str(), ImageFormat::Bmp))
      << image.LastError();
}

TEST_F(RunFixture, UnwritableFolderIsASaveError) {
  MakeBmp(In("a.bmp"), 2, 2);
  WriteFileBytes(dir.File("plainfile"), "x");
  settings.OutputDirectory = dir.File("plainfile");  // a file where the folder should be
  settings.Files = {In("a.bmp")};
  RunOutcome outcome = RunOnce();
  EXPECT_EQ(outcome.saveErrors, 1);
  ASSERT_EQ(host.log.size(), 3u);
  EXPECT_EQ(host.log[1], (LoggedEntry{LogIcon::Error, "Save Error", dir.File("plainfile/a.bmp"),
                                      "Not a directory"}));
}

TEST(ProgressTimes, FormatAndEstimate) {
  EXPECT_EQ(FormatRunTime(0), "00:00:00");
  EXPECT_EQ(FormatRunTime(3661.9), "01:01:01");
  EXPECT_EQ(FormatRunTime(86400 + 59), "00:00:59");  // hours wrap at 24
  EXPECT_EQ(FormatRunTime(kNoRunTime), "");  // a negative time is an empty display
  EXPECT_EQ(FormatRunTime(-3), "");

  ConversionSettings s;
  ScriptedHost host;
  RunContext run(s, host);
  RunContext::Clock::time_point t0{};
  RunContext::Clock::time_point now = t0;
  run.SetClock([&] { return now; });
  run.StartClock();
  now = t0 + std::chrono::seconds(10);
  run.UpdateProgressTimes();  // position 0: no estimate
  EXPECT_EQ(host.elapsed, "00:00:10");
  EXPECT_EQ(host.estimated, "");
  EXPECT_EQ(host.frames, (std::vector<int>{1}));
  for (int i = 0; i < 4; ++i) run.UpdateProgressTimes();
  EXPECT_EQ(host.frames, (std::vector<int>{1, 2, 3, 4, 1}));  // wraps after 4
}

TEST_F(RunFixture, EstimateFromThePreviousFile) {
  for (const char* n : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"}) MakeBmp(In(n), 2, 2);
  settings.Files = {In("a.bmp"), In("b.bmp"), In("c.bmp"), In("d.bmp")};
  ConversionRun run(settings, host);
  auto t0 = ConversionRun::Clock::time_point{};
  int calls = 0;
  // Every clock reading advances by 5 seconds.
  run.SetClock([&] { return t0 + std::chrono::seconds(5 * calls++); });
  run.Run();
  // No estimate while the first two files are worked on; then elapsed × 4 ÷ the previous
  // file's index. After the run only the elapsed time is left.
  std::vector<std::string> shown;
  for (const std::string& e : host.estimates)
    if (!e.empty()) shown.push_back(e);
  EXPECT_EQ(shown, (std::vector<std::string>{"00:01:00", "00:00:40"}));
  EXPECT_EQ(host.elapsed, "00:00:20");
  EXPECT_EQ(host.estimated, "");
  EXPECT_EQ(host.remaining, "");
}
