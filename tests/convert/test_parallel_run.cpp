// Several files at once: whatever the number of jobs, a run writes the same files under the
// same names, logs the same entries, asks the same questions and ends with the same outcome
// as the single-threaded run. Fixtures have name collisions, unreadable files, a failing save
// and pictures of very different sizes (so that workers finish out of order).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "convert/conversion_run.h"
#include "convert/conversion_settings.h"
#include "convert/output_naming.h"
#include "image/image_file.h"
#include "platform/text_renderer.h"
#include "tests/support/scripted_host.h"
#include "tests/support/corpus.h"

namespace {

namespace fs = std::filesystem;

// Add Text loads fonts (on worker threads here); they go back once at the end so the leak
// checker sees a clean end.
struct ReleaseFonts : ::testing::Environment {
  void TearDown() override { ReleaseTextRendererResources(); }
};
const auto* const kReleaseFonts = ::testing::AddGlobalTestEnvironment(new ReleaseFonts);

void MakeBmp(const std::string& path, int w, int h, uint8_t seed) {
  fs::create_directories(fs::path(path).parent_path());
  Image image;
  ASSERT_NE(image.Create(w, h, 24, ImageFormat::Bmp), nullptr);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = image.RowPointer(y);
    for (int x = 0; x < w; ++x) {
      row[3 * x] = uint8_t(seed + x);
      row[3 * x + 1] = uint8_t(seed * 7 + y);
      row[3 * x + 2] = uint8_t(x * y + seed);
    }
  }
  ASSERT_TRUE(SaveImageFile(image, path.c_str(), ImageFormat::Bmp));
}

// What a run left behind, with the scratch folder's path replaced by "@".
struct Trial {
  std::vector<LoggedEntry> log;
  std::vector<std::string> questions;
  int loadErrors = 0, saveErrors = 0, saved = 0, skipped = 0;
  bool stopped = false;
  std::map<std::string, std::string> outputs;  // path below out/ -> bytes

  bool operator==(const Trial& o) const {
    return log == o.log && questions == o.questions && loadErrors == o.loadErrors &&
           saveErrors == o.saveErrors && saved == o.saved && skipped == o.skipped &&
           stopped == o.stopped && outputs == o.outputs;
  }
};

std::string Relative(std::string text, const std::string& root) {
  for (size_t at; (at = text.find(root)) != std::string::npos;) text.replace(at, root.size(), "@");
  return text;
}

struct Case {
  const char* name;
  int policy;  // WhenEncounterName; 3 = the skip policy
  std::vector<Answer> answers;
  bool copyFolders;
  bool addText;
};

// The inputs: the same name in three folders, a broken and a missing file between them, a big
// picture first so the small ones after it finish earlier.
std::vector<std::string> MakeInputs(const ScratchDir& dir) {
  std::vector<std::string> files;
  auto add = [&](const std::string& name, int w, int h, uint8_t seed) {
    MakeBmp(dir.File(name), w, h, seed);
    files.push_back(dir.File(name));
  };
  add("in/big.bmp", 900, 700, 1);
  add("in/a/p.bmp", 7, 5, 2);
  add("in/b/p.bmp", 300, 200, 3);
  WriteFileBytes(dir.File("in/b/broken.bmp"), "BM this is not a bitmap");
  files.push_back(dir.File("in/b/broken.bmp"));
  add("in/c/p.bmp", 3, 9, 4);
  add("in/q.bmp", 5, 5, 5);  // its output name is taken by a folder: the save fails
  add("in/a/r.bmp", 640, 480, 6);
  files.push_back(dir.File("in/missing.bmp"));
  add("in/b/r.bmp", 2, 2, 7);
  for (int i = 0; i < 10; ++i) add("in/s" + std::to_string(i) + ".bmp", 40 + 37 * i, 30, uint8_t(20 + i));
  add("in/c/r.bmp", 11, 13, 8);
  add("in/d/p.bmp", 500, 20, 9);
  return files;
}

// `memoryLimit`: the run's memory budget in bytes (0: the default).
Trial RunTrial(const Case& c, int jobs, uint64_t memoryLimit = 0) {
  ScratchDir dir;
  ConversionSettings settings = FactorySettings();
  settings.Files = MakeInputs(dir);
  settings.OutputDirectory = dir.File("out");
  settings.OutputType = "PNG";
  settings.CopyFolderStructure = c.copyFolders;
  if (c.policy == 3) {
    settings.SkipExisting = true;
  } else {
    settings.WhenEncounterName = SameNamePolicy(c.policy);
  }
  // Already there before the run: an output of one of the p.bmp files and of an s file.
  ForceDirectories(dir.File("out"));
  WriteFileBytes(dir.File("out/p.png"), "old");
  WriteFileBytes(dir.File("out/s3.png"), "old");
  ForceDirectories(dir.File("out/q.png"));
  if (c.addText) {
    EnableEffectNext(settings, EffectKind::AddText);
    settings.TextText = "Tessaly";
    settings.TextFont.size = 12;
  }
  EnableEffectNext(settings, EffectKind::Grayscale);

  ScriptedHost host;
  host.answers.assign(c.answers.begin(), c.answers.end());
  ConversionRun run(settings, host);
  run.SetJobs(jobs);
  run.SetMemoryLimit(memoryLimit);
  RunOutcome outcome = run.Run();

  Trial t;
  for (const LoggedEntry& e : host.log)
    t.log.push_back({e.icon, e.item, Relative(e.details, dir.Path())});
  for (const std::string& q : host.questions) t.questions.push_back(Relative(q, dir.Path()));
  t.loadErrors = outcome.loadErrors;
  t.saveErrors = outcome.saveErrors;
  t.saved = outcome.saved;
  t.skipped = outcome.skipped;
  t.stopped = outcome.stopped;
  for (auto& e : fs::recursive_directory_iterator(dir.File("out")))
    if (e.is_regular_file())
      t.outputs[Relative(fs::relative(e.path(), dir.File("out")).string(),
                         dir.Path().substr(1))] = ReadFileBytes(e.path().string());
  return t;
}

}  // namespace

TEST(ParallelRun, SameFilesNamesLogAndOutcomeForEveryJobCount) {
  const Case cases[] = {
      {"append number", 2, {Answer::Yes, Answer::Yes}, false, true},
      {"overwrite", 1, {Answer::Yes, Answer::Yes}, false, false},
      {"skip existing", 3, {Answer::YesToAll}, false, false},
      // Prompt: the load questions and the overwrite questions in list order; Yes to All on the
      // second overwrite question.
      {"prompt, yes to all", 0, {Answer::Yes, Answer::Yes, Answer::Yes, Answer::YesToAll}, false,
       false},
      // Cancel on the second overwrite question: the files before it are all saved, none after.
      {"prompt, cancel", 0, {Answer::Yes, Answer::Cancel}, false, false},
      {"cancel on a load error", 1, {Answer::Cancel}, false, false},
      {"copied folders, prompt", 0, {Answer::Yes, Answer::Yes, Answer::Yes}, true, true},
  };
  for (const Case& c : cases) {
    const Trial single = RunTrial(c, 1);
    ASSERT_FALSE(single.log.empty()) << c.name;
    EXPECT_EQ(single.log.back().item, "Finished") << c.name;
    // Memory budgets: one byte (every picture works alone) and one that holds the big
    // picture alone or a few small ones at once.
    const std::pair<int, uint64_t> trials[] = {{2, 0}, {4, 0}, {8, 0}, {8, 0}, {8, 1},
                                               {4, uint64_t(6) << 20}};
    for (const auto& [jobs, limit] : trials) {
      const Trial parallel = RunTrial(c, jobs, limit);
      EXPECT_TRUE(parallel == single) << c.name << " with " << jobs << " jobs, budget " << limit;
      if (!(parallel == single)) {
        for (size_t i = 0; i < std::max(single.log.size(), parallel.log.size()); ++i)
          ADD_FAILURE() << (i < single.log.size() ? single.log[i].item + " " + single.log[i].details : "-")
                        << " | "
                        << (i < parallel.log.size() ? parallel.log[i].item + " " + parallel.log[i].details : "-");
        EXPECT_EQ(parallel.questions, single.questions);
        EXPECT_EQ(parallel.saved, single.saved);
        EXPECT_EQ(parallel.stopped, single.stopped);
        for (const auto& [name, bytes] : single.outputs)
          EXPECT_TRUE(parallel.outputs.count(name) && parallel.outputs.at(name) == bytes) << name;
        EXPECT_EQ(parallel.outputs.size(), single.outputs.size());
      }
    }
  }
}

// The fixture really has what the comparison above relies on: collisions, failures, numbers.
TEST(ParallelRun, FixtureCoversCollisionsAndFailures) {
  const Trial t = RunTrial({"append number", 2, {Answer::Yes, Answer::Yes}, false, false}, 4);
  EXPECT_EQ(t.loadErrors, 2);
  EXPECT_EQ(t.saveErrors, 1);
  EXPECT_EQ(t.questions.size(), 2u);
  // The run's own same-named files are told apart first (p, p-2, p-3, p-4; r, r-2, r-3);
  // p.png was there, so the first p file gets the first free number, p-1.
  for (const char* name : {"p-1.png", "p-2.png", "p-3.png", "p-4.png", "r.png", "r-2.png",
                           "r-3.png"})
    EXPECT_EQ(t.outputs.count(name), 1u) << name;
  // And nothing else: big, s0..s9 (s3 as s3-1), the old p.png and s3.png.
  EXPECT_EQ(t.outputs.size(), 7u + 1u + 10u + 2u);
  EXPECT_EQ(t.outputs.at("p.png"), "old");
  Image check;
  ASSERT_TRUE(DecodeBytes(std::vector<uint8_t>(t.outputs.at("p-1.png").begin(),
                                               t.outputs.at("p-1.png").end()),
                          check, ImageFormat::Png));
  EXPECT_EQ(check.Width(), 7);  // in/a/p.bmp, the first of them in the list
}

// Joining and animation with workers loading ahead give the same bytes and log.
TEST(ParallelRun, JoinAndAnimationMatchTheSingleThreadedRun) {
  for (int joinType : {1, 2, 3}) {
    std::string firstBytes;
    std::vector<LoggedEntry> firstLog;
    const std::pair<int, uint64_t> trials[] = {{1, 0}, {3, 0}, {8, 0}, {8, 1}};
    for (const auto& [jobs, limit] : trials) {
      ScratchDir dir;
      ConversionSettings settings = FactorySettings();
      settings.Files = MakeInputs(dir);
      // An animation stops at its first unreadable file; leave them out of it.
      if (joinType == 3)
        std::erase_if(settings.Files, [](const std::string& f) {
          return f.find("broken") != std::string::npos || f.find("missing") != std::string::npos;
        });
      settings.JoinType = JoinKind(joinType);
      settings.Inline = false;
      settings.ImagesPerRow = 4;
      settings.OutputDirectory = dir.File(joinType == 3 ? "out/anim.gif" : "out/joined.png");
      EnableEffectNext(settings, EffectKind::Resize);
      settings.ResizeMode = ResizeKind::ByWidth;
      settings.ResizeWidth = 60;
      ScriptedHost host;
      ConversionRun run(settings, host);
      run.SetJobs(jobs);
      run.SetMemoryLimit(limit);
      RunOutcome outcome = run.Run();
      EXPECT_EQ(outcome.saved, 1) << joinType << " " << jobs;
      std::vector<LoggedEntry> log;
      for (const LoggedEntry& e : host.log)
        log.push_back({e.icon, e.item, Relative(e.details, dir.Path())});
      const std::string bytes = ReadFileBytes(settings.OutputDirectory);
      EXPECT_FALSE(bytes.empty());
      if (jobs == 1) {
        firstBytes = bytes;
        firstLog = log;
      } else {
        EXPECT_TRUE(bytes == firstBytes) << joinType << " with " << jobs << " jobs, " << limit;
        EXPECT_EQ(log, firstLog) << joinType << " with " << jobs << " jobs, " << limit;
      }
    }
  }
}

// A resize the image layer refuses, on worker threads: the warning names the file it failed
// on, in list order, and the file is written at its own size; the others are resized. A resize
// that cancel stops is not a failure.
TEST(ParallelRun, FailedEffectIsWarnedForItsFile) {
  ScratchDir dir;
  const uint64_t limit = ImageMemoryLimit();
  // 60 x 60 fits, 300 x 300 does not: only the 100 x 100 pictures fail at 300 %.
  SetImageMemoryLimit(5000);
  ConversionSettings settings = FactorySettings();
  const int sides[] = {20, 100, 20, 20, 100, 20};
  for (int i = 0; i < 6; ++i) {
    const std::string file = dir.File("in/f" + std::to_string(i) + ".bmp");
    MakeBmp(file, sides[i], sides[i], uint8_t(10 * i));
    settings.Files.push_back(file);
  }
  settings.OutputDirectory = dir.File("out");
  ForceDirectories(settings.OutputDirectory);
  settings.OutputType = "BMP";
  EnableEffectNext(settings, EffectKind::Resize);
  settings.ResizeMode = ResizeKind::Percent;
  settings.ResizeWidth = settings.ResizeHeight = 300;
  ScriptedHost host;
  ConversionRun run(settings, host);
  run.SetJobs(4);
  const RunOutcome outcome = run.Run();
  SetImageMemoryLimit(limit);
  EXPECT_EQ(outcome.saved, 6);
  std::vector<LoggedEntry> warnings;
  for (const LoggedEntry& e : host.log)
    if (e.icon == LogIcon::Warning)
      warnings.push_back({e.icon, e.item, Relative(e.details, dir.Path())});
  const std::string failed = "Resize failed: IMAGE_MAX_MEMORY exceeded";
  EXPECT_EQ(warnings, (std::vector<LoggedEntry>{{LogIcon::Warning, failed, "@/in/f1.bmp"},
                                                {LogIcon::Warning, failed, "@/in/f4.bmp"}}));
  for (int i = 0; i < 6; ++i) {
    Image out;
    ASSERT_TRUE(LoadImageFile(out, dir.File("out/f" + std::to_string(i) + ".bmp").c_str(),
                              ImageFormat::Bmp));
    EXPECT_EQ(out.Width(), sides[i] == 20 ? 60 : 100) << i;
  }

  // Cancel requested as the resize starts stops it half way: no warning, nothing written.
  settings.Files.resize(1);
  settings.OutputDirectory = dir.File("stopped");
  ForceDirectories(settings.OutputDirectory);
  ScriptedHost stopping;
  stopping.tokenOnStatus = "Effect: Resize";
  ConversionRun stopped(settings, stopping);
  stopped.SetJobs(1);
  const RunOutcome cancelled = stopped.Run();
  EXPECT_EQ(cancelled.saved, 0);
  for (const LoggedEntry& e : stopping.log) EXPECT_NE(e.icon, LogIcon::Warning) << e.item;
}
