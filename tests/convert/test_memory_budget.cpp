// The memory budget of a run: shares that do not fit wait until enough is given back, a share
// larger than the whole budget waits until it is alone, a wait ends on cancel, the look-ahead
// starts a file only once its share is reserved, and a file's expected need comes from its
// header. Threads meet through futures; nothing sleeps.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <future>
#include <thread>

#include "convert/load_ahead.h"
#include "convert/memory_budget.h"
#include "convert/run_context.h"
#include "image/image_file.h"
#include "tests/support/scripted_host.h"
#include "tests/support/corpus.h"

namespace {

using namespace std::chrono_literals;

// A Reserve on its own thread; `waiting` is set at its first wait, so the test knows the
// reservation did not fit when it was asked for.
struct Waiter {
  std::promise<void> waitingSet;
  std::future<void> waiting = waitingSet.get_future();
  bool told = false;
  MemoryReservation share;
  std::future<bool> done;

  Waiter(MemoryBudget& budget, uint64_t bytes, const CancelToken* cancel = nullptr) {
    done = std::async(std::launch::async, [this, &budget, bytes, cancel] {
      return budget.Reserve(bytes, share, 1ms, [this, cancel] {
        if (!told) {
          told = true;
          waitingSet.set_value();
        }
        return cancel == nullptr || !cancel->Requested();
      });
    });
  }
  bool Finished() { return done.wait_for(0s) == std::future_status::ready; }
};

TEST(MemoryBudget, ASharePastTheBudgetWaitsUntilEnoughIsGivenBack) {
  MemoryBudget budget(100);
  MemoryReservation a, b;
  ASSERT_TRUE(budget.TryReserve(60, a));
  EXPECT_FALSE(budget.TryReserve(50, b));
  ASSERT_TRUE(budget.TryReserve(40, b));  // exactly the rest
  EXPECT_EQ(budget.InUse(), 100u);
  b.Release();

  Waiter w(budget, 50);
  w.waiting.get();
  EXPECT_FALSE(w.Finished());
  a.Release();  // wakes the waiter
  EXPECT_TRUE(w.done.get());
  EXPECT_EQ(w.share.Bytes(), 50u);
  EXPECT_EQ(budget.InUse(), 50u);
  w.share.Release();
  EXPECT_EQ(budget.InUse(), 0u);
}

TEST(MemoryBudget, APictureLargerThanTheBudgetRunsAlone) {
  MemoryBudget budget(100);
  MemoryReservation small, large, other;
  ASSERT_TRUE(budget.TryReserve(10, small));
  Waiter w(budget, 500);
  w.waiting.get();
  EXPECT_FALSE(w.Finished());
  small.Release();
  EXPECT_TRUE(w.done.get());
  // While it runs nothing else gets in, not even one byte.
  EXPECT_FALSE(budget.TryReserve(1, other));
  w.share.Release();
  EXPECT_TRUE(budget.TryReserve(500, large));  // nothing held: it goes straight in
}

TEST(MemoryBudget, CancelEndsAWaitWithoutAShare) {
  MemoryBudget budget(100);
  MemoryReservation held;
  ASSERT_TRUE(budget.TryReserve(100, held));
  CancelToken cancel;
  Waiter w(budget, 10, &cancel);
  w.waiting.get();
  cancel.Request();
  EXPECT_FALSE(w.done.get());
  EXPECT_FALSE(w.share.Held());
  EXPECT_EQ(budget.InUse(), 100u);
}

TEST(MemoryBudget, AGrownShareKeepsOthersOutAndGoesBackWhole) {
  MemoryBudget budget(100);
  MemoryReservation a, b;
  ASSERT_TRUE(budget.TryReserve(10, a));
  a.GrowTo(95);
  a.GrowTo(20);  // never shrinks
  EXPECT_EQ(a.Bytes(), 95u);
  EXPECT_FALSE(budget.TryReserve(10, b));
  MemoryReservation moved = std::move(a);
  EXPECT_FALSE(a.Held());
  moved.Release();
  EXPECT_EQ(budget.InUse(), 0u);
}

// Memory kept (a join's canvas, finished frames) narrows what fits, but never stops a share
// that fits nowhere once no other share is held.
TEST(MemoryBudget, KeptMemoryNarrowsTheFitButNeverBlocksTheRun) {
  MemoryBudget budget(100);
  MemoryReservation kept = budget.Keep(70);
  MemoryReservation a, b;
  ASSERT_TRUE(budget.TryReserve(500, a));  // alone beside the kept memory
  EXPECT_FALSE(budget.TryReserve(1, b));
  a.Release();
  ASSERT_TRUE(budget.TryReserve(20, a));
  EXPECT_FALSE(budget.TryReserve(20, b));  // 70 kept + 20 + 20 is past 100
  EXPECT_TRUE(budget.TryReserve(10, b));
  a.Release();
  b.Release();
  kept.Release();
  EXPECT_EQ(budget.InUse(), 0u);
}

TEST(MemoryBudget, SizesAsTheCommandLineGivesThem) {
  const struct {
    const char* text;
    uint64_t bytes;  // 0: refused
  } cases[] = {{"1500000000", 1500000000},
               {"512M", 512ull << 20},
               {"2G", 2ull << 30},
               {"2g", 2ull << 30},
               {"64k", 64ull << 10},
               {"1", 1},
               {"0", 0},
               {"0G", 0},
               {"", 0},
               {"G", 0},
               {"-1", 0},
               {"1.5G", 0},
               {"2 G", 0},
               {"2GB", 0},
               {"12X", 0},
               {"99999999999999999999", 0},
               {"17179869184G", 0}};
  for (const auto& c : cases) {
    uint64_t bytes = 7;
    EXPECT_EQ(ParseMemorySize(c.text, bytes), c.bytes != 0) << c.text;
    if (c.bytes != 0) {
      EXPECT_EQ(bytes, c.bytes) << c.text;
    }
  }
}

TEST(MemoryBudget, TheDefaultIsAtMostHalfOfTheMachine) {
  const uint64_t memory = uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGESIZE));
  EXPECT_GT(DefaultMemoryBudget(), 0u);
  EXPECT_LE(DefaultMemoryBudget(), memory / 2);
}

// The header tells the size where the decoder reads it alone; other files stand in with their
// size on disk, misnamed and missing files too.
TEST(MemoryBudget, ExpectedNeedFromTheHeader) {
  ScratchDir dir;
  auto need = [](const std::string& path) {
    ImageHeader header;
    return ExpectedNeed(ReadImageHeader(path, 0, header) ? &header : nullptr, path);
  };
  auto save = [&](const std::string& name, int w, int h, int bpp, int format, bool alpha) {
    Image image(w, h, bpp, format);
    image.FillBytes(40);
    if (alpha) image.CreateAlpha();
    const std::string path = dir.File(name);
    EXPECT_TRUE(SaveImageFile(image, path.c_str(), format)) << name;
    return path;
  };
  const struct {
    std::string path;
    uint64_t need;
  } known[] = {
      {save("rgb.png", 300, 200, 24, ImageFormat::Png, false), PictureNeed(300, 200, false)},
      {save("rgba.png", 300, 200, 24, ImageFormat::Png, true), PictureNeed(300, 200, true)},
      {save("photo.jpg", 120, 90, 24, ImageFormat::Jpg, false), PictureNeed(120, 90, false)},
      {save("b.bmp", 64, 48, 24, ImageFormat::Bmp, false), PictureNeed(64, 48, false)},
      {save("t.tif", 50, 40, 24, ImageFormat::Tif, false), PictureNeed(50, 40, true)},
      {save("g.gif", 70, 30, 8, ImageFormat::Gif, false), PictureNeed(70, 30, true)},
  };
  for (const auto& c : known) EXPECT_EQ(need(c.path), c.need) << c.path;
  EXPECT_EQ(PictureNeed(300, 200, false), 3u * 300 * 200 * 3);

  auto onDisk = [](const std::string& path) {
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    return 3 * uint64_t(st.st_size);
  };
  const std::string tga = save("t.tga", 40, 30, 24, ImageFormat::Tga, false);
  EXPECT_EQ(need(tga), onDisk(tga));
  const std::string misnamed = dir.File("not.png");
  ASSERT_TRUE(WriteFileBytes(misnamed, "this is no picture at all"));
  EXPECT_EQ(need(misnamed), onDisk(misnamed));
  EXPECT_EQ(need(dir.File("missing.png")), 0u);
}

// A PreparedFile of a w × h picture.
PreparedFile Picture(int w, int h) {
  PreparedFile p;
  p.image = std::make_unique<Image>(w, h, 24, ImageFormat::Bmp);
  return p;
}

// The look-ahead starts a file only when its share fits; the file taken next waits for its
// share, and once decoded a share is raised to the picture's real need.
TEST(MemoryBudget, TheLookAheadStartsAFileOnlyWithItsShare) {
  const uint64_t need = PictureNeed(10, 10, false);
  MemoryBudget budget(need * 3 / 2);
  std::atomic<int> started{0};
  MemoryReservation* letGo = nullptr;
  int waits = 0;
  LoadGate gate;
  gate.budget = &budget;
  // Files 0 and 1 tell their size; file 2's header told almost nothing.
  gate.need = [need](int file) { return file < 2 ? need : uint64_t(1); };
  gate.wait = [&](uint64_t bytes, MemoryReservation& share) {
    ++waits;
    return budget.Reserve(bytes, share, 1ms, [&] {
      if (letGo != nullptr) letGo->Release();  // the test is done with that file
      return true;
    });
  };
  LoadAhead ahead(2, {0, 1, 2}, 3,
                  [&](int, bool) {
                    ++started;
                    return Picture(10, 10);
                  },
                  gate);
  std::future<PreparedFile> next = ahead.Next(0);
  PreparedFile file0 = next.get();
  ASSERT_TRUE(file0.image);
  EXPECT_EQ(file0.held.Bytes(), need);
  EXPECT_EQ(started.load(), 1);  // file 1 does not fit beside it
  EXPECT_EQ(waits, 0);

  letGo = &file0.held;
  next = ahead.Next(1);
  EXPECT_EQ(waits, 1);
  EXPECT_FALSE(file0.held.Held());
  PreparedFile file1 = next.get();
  EXPECT_EQ(file1.held.Bytes(), need);

  next = ahead.Next(2);  // one byte fits beside file 1
  PreparedFile file2 = next.get();
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(file2.held.Bytes(), need);
  EXPECT_EQ(budget.InUse(), 2 * need);
  EXPECT_EQ(started.load(), 3);
}

// The run's wait for a share pumps the host and ends when the host reports cancel; the cancel
// then counts as seen by the run.
TEST(MemoryBudget, TheRunsWaitPumpsAndEndsOnCancel) {
  ScriptedHost host;
  ConversionSettings settings = FactorySettings();
  settings.Files = {"a.png"};
  RunContext run(settings, host);
  run.SetMemoryLimit(100);
  LoadGate gate = run.MemoryGate();
  ASSERT_NE(gate.budget, nullptr);
  MemoryReservation all, share;
  ASSERT_TRUE(gate.budget->TryReserve(100, all));
  host.onPump = [&] {
    if (host.pumps == 3) host.cancelFlag = true;
  };
  EXPECT_FALSE(gate.wait(10, share));
  EXPECT_GE(host.pumps, 3);
  EXPECT_FALSE(share.Held());
  EXPECT_TRUE(run.CancelSeen());
  EXPECT_TRUE(run.Token().Requested());
}

}  // namespace
