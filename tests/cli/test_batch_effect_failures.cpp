// An effect whose image operation fails leaves the picture as it was and the chain goes on; the
// file is still written, and each failure is a warning on standard error, counted in the
// summary, with exit status 0 (1 with --strict).
#include "tests/support/batch_runner.h"

namespace {

using batch_runner::Batch;
using batch_runner::Count;
using batch_runner::MakeBmp;
using batch_runner::Result;

TEST(BatchEffectFailures, WarnedAndTheFileWrittenAsTheChainLeftIt) {
  ScratchDir dir;
  MakeBmp(dir.File("a.bmp"), 6, 4, MakeRgbQuad(200, 10, 10));
  MakeBmp(dir.File("b.bmp"), 6, 4, MakeRgbQuad(10, 200, 10));
  // A stored width of 0 is read from a settings file as it stands; the resize then has no size.
  WriteFileBytes(dir.File("zero.reg"),
                 "Windows Registry Editor Version 5.00\n\n"
                 "[HKEY_CURRENT_USER\\Software\\Tessaly\\Settings]\n"
                 "\"DoResize\"=dword:00000001\n"
                 "\"ResizeWidth\"=dword:00000000\n");
  const std::string huge = "resize:mode=both,width=65535,height=65535";
  struct Case {
    std::vector<std::string> args;  // before -o OUTPUT and the inputs
    std::string output;             // written file, below the case's folder
    bool both;                      // b.bmp is an input too
    std::string warning;            // each input's warning after "tessaly-batch: a.bmp: warning: "
    int warned;
    int width, height;              // of the written picture
  };
  const Case cases[] = {
      // The image layer refuses a picture beyond its memory limit: the text says so.
      {{"--effect", huge}, "out/a.bmp", false, "Resize failed: IMAGE_MAX_MEMORY exceeded", 1, 6,
       4},
      {{"--settings", "zero.reg"}, "out/a.bmp", false, "Resize failed", 1, 6, 4},
      {{"--effect", "thumbnail:width=65535,height=65535"}, "out/a.bmp", false,
       "Thumbnail failed: IMAGE_MAX_MEMORY exceeded", 1, 6, 4},
      // A rectangle beyond the picture keeps nothing; the next effect still runs.
      {{"--effect", "crop:left=200,right=300", "--effect", "resize:width=3,height=2"},
       "out/a.bmp", false, "Crop failed", 1, 3, 2},
      // --strict takes the warning as a failure: exit 1, the file written all the same.
      {{"--strict", "--effect", huge}, "out/a.bmp", false,
       "Resize failed: IMAGE_MAX_MEMORY exceeded", 1, 6, 4},
      // With workers, each file is told about once, by its own name.
      {{"-j", "4", "--effect", huge}, "out/a.bmp", true,
       "Resize failed: IMAGE_MAX_MEMORY exceeded", 2, 6, 4},
      // Joins and animations tell it for each input, once.
      {{"--join", "horizontal", "--effect", huge}, "all.bmp", true,
       "Resize failed: IMAGE_MAX_MEMORY exceeded", 2, 12, 4},
      {{"--join", "gif", "--effect", huge}, "anim.gif", true,
       "Resize failed: IMAGE_MAX_MEMORY exceeded", 2, 6, 4},
      // Effects with nothing to do have not failed.
      {{"--effect", "resize:width=100,height=100,shrinkonly=1", "--effect", "bpp:bits=24",
        "--effect", "median:radius=0"},
       "out/a.bmp", false, "", 0, 6, 4},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string folder = "c" + std::to_string(n++);
    std::vector<std::string> args = c.args;
    const std::string output = folder + "/" + c.output;
    const bool join = c.output.find('/') == std::string::npos;
    args.insert(args.end(), {"-o", join ? output : folder + "/out", "a.bmp"});
    if (c.both) args.push_back("b.bmp");
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    Result r = Batch(dir, args);
    const bool strict = std::find(c.args.begin(), c.args.end(), "--strict") != c.args.end();
    EXPECT_EQ(r.status, strict ? 1 : 0) << shown << r.err;
    if (!c.warning.empty()) {
      const std::string line = ": warning: " + c.warning + "\n";
      EXPECT_EQ(Count(r.err, "tessaly-batch: a.bmp" + line), 1) << shown << r.err;
      EXPECT_EQ(Count(r.err, "tessaly-batch: b.bmp" + line), c.both ? 1 : 0) << shown << r.err;
    }
    EXPECT_EQ(Count(r.err, " failed"), c.warned + 1) << shown << r.err;  // and the summary's
    EXPECT_NE(r.err.find(", 0 failed, 0 skipped, " + std::to_string(c.warned) + " warned"),
              std::string::npos)
        << shown << r.err;
    Image written;
    ASSERT_TRUE(LoadImageFile(written, dir.File(output).c_str(), ImageFormat::AutoDetect))
        << shown << r.err;
    EXPECT_EQ(written.Width(), c.width) << shown;
    EXPECT_EQ(written.Height(), c.height) << shown;
  }
}

}  // namespace
