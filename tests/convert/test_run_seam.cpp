// What the run hands its host and its images: questions as data, the codec's reason with a
// failed load, waits for workers that keep pumping, and a cancel token the image work sees.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "convert/conversion_run.h"
#include "convert/output_naming.h"
#include "convert/run_context.h"
#include "image/image_file.h"
#include "image/ops/filters.h"
#include "image/ops/geometry.h"
#include "image/ops/resample.h"
#include "image/ops/tone.h"
#include "tests/support/scripted_host.h"
#include "tests/support/corpus.h"

namespace {

void MakeBmp(const std::string& path, int w, int h) {
  Image image;
  ASSERT_NE(image.Create(w, h, 24, ImageFormat::Bmp), nullptr);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.WriteColor(x, y, MakeRgbQuad(uint8_t(x), uint8_t(y), uint8_t(x ^ y)), false);
  ASSERT_TRUE(SaveImageFile(image, path.c_str(), ImageFormat::Bmp));
}

// A one-shot gate the test opens from the host's side; a wait gives up after a long safety
// margin so that a run that never pumps fails instead of hanging.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  void Open() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      open = true;
    }
    changed.notify_all();
  }
  bool Wait() {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(60), [this] { return open; });
  }
};

}  // namespace

TEST(RunSeam, QuestionWording) {
  EXPECT_EQ(QuestionText({QuestionKind::LoadError, "/in/a b.png"}),
            "Couldn't load /in/a b.png\nContinue?");
  EXPECT_EQ(QuestionText({QuestionKind::Overwrite, "/out/a.png"}),
            "/out/a.png already exists\nOverwrite?");
  EXPECT_EQ(QuestionText({QuestionKind::Overwrite, "/in/a.png", true}),
            "/in/a.png already exists and is an input of this run\nOverwrite?");
}

// A PNG whose header chunk is damaged: every kind of run logs its Load Error with the codec's
// text, the same text a direct load gives.
TEST(RunSeam, LoadErrorCarriesTheCodecsReason) {
  ScratchDir dir;
  MakeBmp(dir.File("good.bmp"), 6, 4);
  {
    Image image(5, 5, 24, ImageFormat::Bmp);
    ASSERT_TRUE(SaveImageFile(image, dir.File("bad.png").c_str(), ImageFormat::Png));
  }
  std::string bytes = ReadFileBytes(dir.File("bad.png"));
  bytes[18] ^= 0x40;  // inside IHDR's width: its CRC no longer matches
  ASSERT_TRUE(WriteFileBytes(dir.File("bad.png"), bytes));
  Image direct;
  ASSERT_FALSE(LoadImageFile(direct, dir.File("bad.png").c_str(), ImageFormat::Png));
  const std::string reason = direct.LastError();
  ASSERT_FALSE(reason.empty());

  for (JoinKind joinType : {JoinKind::None, JoinKind::Horizontal, JoinKind::GifAnimation}) {
    for (int jobs : {1, 3}) {
      ConversionSettings settings = FactorySettings();
      settings.Files = {dir.File("good.bmp"), dir.File("bad.png")};
      settings.JoinType = joinType;
      settings.WhenEncounterName = SameNamePolicy::Overwrite;
      settings.OutputDirectory = joinType == JoinKind::None         ? dir.File("out")
                                 : joinType == JoinKind::Horizontal ? dir.File("joined.bmp")
                                                                    : dir.File("anim.gif");
      ForceDirectories(dir.File("out"));
      ScriptedHost host;
      ConversionRun run(settings, host);
      run.SetJobs(jobs);
      run.Run();
      const LoggedEntry expected{LogIcon::Error, "Load Error", dir.File("bad.png"), reason};
      EXPECT_NE(std::find(host.log.begin(), host.log.end(), expected), host.log.end())
          << "join type " << int(joinType) << ", " << jobs << " jobs";
      if (joinType == JoinKind::None) {
        ASSERT_EQ(host.asked.size(), 1u);
        EXPECT_EQ(host.asked[0].path, dir.File("bad.png"));
      }
    }
  }
}

// While the run waits for a worker it keeps pumping, and a cancel seen in a pump reaches the
// worker through the token before the wait ends.
TEST(RunSeam, WaitForAWorkerPumpsAndPassesCancelOn) {
  ScriptedHost host;
  CancelToken token;
  Gate gate;
  host.onPump = [&] {
    if (host.pumps == 2) host.cancelFlag = true;
    if (host.pumps == 4) gate.Open();
  };
  std::future<int> result = std::async(std::launch::async, [&] {
    if (!gate.Wait()) return -1;  // never pumped four times
    return token.Requested() ? 1 : 0;
  });
  EXPECT_EQ(WaitPumping(result, host, token), 1);
  EXPECT_GE(host.pumps, 4);
  EXPECT_TRUE(token.Requested());
}

// The image operations stop at their first poll once the token is set, and leave the image as
// it was; without the token the same calls do their work.
TEST(RunSeam, CancelTokenStopsImageOperations) {
  struct Case {
    const char* name;
    bool (*run)(Image&);
  };
  const Case cases[] = {
      {"resize", [](Image& i) { return ResizeImage(i, 1500, 900, 3, 1); }},
      {"rotate", [](Image& i) { return RotateImage(i, 30.0f); }},
      {"median", [](Image& i) { return MedianFilter(i, 3); }},
  };
  for (const Case& c : cases) {
    for (bool cancelled : {true, false}) {
      CancelToken token;
      Image image(1200, 800, 24, ImageFormat::Bmp);
      for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) image.RowPointer(y)[x * 3] = uint8_t(x * y);
      const std::string before = RgbaSha256(image);
      image.Settings().cancel = &token;
      if (cancelled) token.Request();
      const bool done = c.run(image);
      EXPECT_EQ(done, !cancelled) << c.name;
      EXPECT_EQ(RgbaSha256(image) == before, cancelled) << c.name;
    }
  }

  // The token stays with the image across operations that build their result apart from it.
  CancelToken token;
  Image image(300, 200, 24, ImageFormat::Bmp);
  image.Settings().cancel = &token;
  ASSERT_TRUE(ApplyThreshold(image, 100));
  ASSERT_TRUE(ResizeImage(image, 150, 100, 3, 1));
  EXPECT_EQ(image.Settings().cancel, &token);
  token.Request();
  EXPECT_FALSE(ResizeImage(image, 600, 400, 3, 1));
  EXPECT_EQ(image.Width(), 150);
}

// Cancel arriving outside the run's polls (a signal sets the token while the second file is
// read): its decoder stops, which ends the run as cancelled, not as a load error.
TEST(RunSeam, CancelDuringADecodeIsNotALoadError) {
  ScratchDir dir;
  MakeBmp(dir.File("a.bmp"), 8, 8);
  MakeBmp(dir.File("b.bmp"), 300, 200);
  MakeBmp(dir.File("c.bmp"), 8, 8);
  ConversionSettings settings = FactorySettings();
  settings.Files = {dir.File("a.bmp"), dir.File("b.bmp"), dir.File("c.bmp")};
  settings.OutputDirectory = dir.File("out");
  ForceDirectories(settings.OutputDirectory);
  ScriptedHost host;
  host.tokenOnStatus = "Converting..." + dir.File("b.bmp");
  ConversionRun run(settings, host);
  RunOutcome outcome = run.Run();
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_EQ(outcome.loadErrors, 0);
  EXPECT_TRUE(host.questions.empty());
  EXPECT_EQ(host.Items(), (std::vector<std::string>{"Converting...", "Finished"}));
  EXPECT_TRUE(std::filesystem::exists(dir.File("out/a.bmp")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("out/b.bmp")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("out/c.bmp")));
  EXPECT_EQ(host.token, nullptr);  // handed back when the run ended
}
