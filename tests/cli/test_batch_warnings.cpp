// Options that the run does not use are warned about on standard error, by the name they were
// given under (an option or a --set name), counted in the summary, and change nothing else: the
// files are written and the exit status stays 0.
#include "tests/support/batch_runner.h"

namespace {

using batch_runner::Batch;
using batch_runner::Count;
using batch_runner::Exists;
using batch_runner::MakeBmp;
using batch_runner::Result;

TEST(BatchWarnings, OptionsWithoutEffectAreNamedAndCounted) {
  ScratchDir dir;
  MakeBmp(dir.File("in/a.bmp"), 6, 4, MakeRgbQuad(200, 10, 10));
  MakeBmp(dir.File("in/b.bmp"), 5, 3, MakeRgbQuad(10, 200, 10));
  const std::string quality =
      "(only J2K, JP2, JPC, JPE, JPG, TIF with jpeg compression, WEBP with lossy compression, "
      "HEIC, AVIF with lossy compression and JXL with lossy compression use it)";
  struct Case {
    std::vector<std::string> args;  // before -o OUTPUT in/a.bmp in/b.bmp
    std::string output;             // written file or folder
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      // Joining and animation options outside their join.
      {{"-t", "png", "--per-row", "2", "--inline"},
       "out",
       {"--per-row is ignored without --join horizontal or vertical",
        "--inline is ignored without --join horizontal or vertical"}},
      {{"--join", "gif", "--per-row", "2"},
       "anim.gif",
       {"--per-row is ignored without --join horizontal or vertical"}},
      {{"--join", "horizontal", "--per-row", "2", "--inline"},
       "all.png",
       {"--per-row is ignored with --inline"}},
      {{"--join", "vertical", "--gif-delay", "5", "--gif-loops", "2"},
       "all.bmp",
       {"--gif-delay is ignored without --join gif", "--gif-loops is ignored without --join gif"}},
      // Quality only where the codec reads it, by the output file's format and compression.
      {{"-t", "png", "--quality", "50"}, "out", {"--quality is ignored for PNG output " + quality}},
      {{"-t", "tif", "--quality", "50"},
       "out",
       {"--quality is ignored for TIF output with lzw compression"}},
      {{"-t", "webp", "--webp-lossless", "--quality", "50"},
       "out",
       {"--quality is ignored for WEBP output with lossless compression"}},
      {{"--join", "gif", "--quality", "50"}, "anim.gif", {"--quality is ignored for GIF output"}},
      {{"--join", "horizontal", "--quality", "50"},
       "all.bmp",
       {"--quality is ignored for BMP output"}},
      // Codec options for other formats.
      {{"-t", "jpg", "--gif-compression", "rle", "--tif-compression", "none", "--webp-lossless"},
       "out",
       {"--gif-compression is ignored for JPG output (only GIF files use it)",
        "--tif-compression is ignored for JPG output (only TIF files use it)",
        "--webp-lossless is ignored for JPG output (only WEBP files use it)"}},
      {{"--join", "gif", "--tif-compression", "none"},
       "anim.gif",
       {"--tif-compression is ignored for GIF output"}},
      // --set names the value it set and gets the same warnings.
      {{"-t", "bmp", "--set", "imagequality=50", "--set", "GifFrameTime=5", "--set",
        "ImagesPerRow=3"},
       "out",
       {"--set ImageQuality is ignored for BMP output", "--set GifFrameTime is ignored without "
        "--join gif", "--set ImagesPerRow is ignored without --join horizontal or vertical"}},
      {{"--join", "gif", "--set", "GifLoops=3"},
       "anim.gif",
       {"--set GifLoops is ignored while LoopForever is 1"}},
      {{"--join", "gif", "--set", "GifLoops=3", "--set", "LoopForever=0"}, "anim.gif", {}},
      {{"--join", "horizontal", "--copy-folder-structure=relative"},
       "all.png",
       {"--copy-folder-structure is ignored with --join"}},
      {{"--join", "vertical", "--set", "OutputType=png"},
       "all.bmp",
       {"--set OutputType is ignored with --join"}},
      {{"-t", "jpg", "--set", "UseTrans=1"}, "out", {"--set UseTrans is ignored for JPG output"}},
      {{"--set", "OutputDirectory=/elsewhere", "--set", "IncludeSubfolders=1"},
       "out",
       {"--set OutputDirectory is ignored (-o gives", "--set IncludeSubfolders is ignored (-r"}},
      {{"-t", "jpg", "--set", "TransColor=FF0000"},
       "out",
       {"--set TransColor is ignored while UseTrans is 0"}},
      {{"--gif-loops", "0"}, "out", {"--gif-loops is ignored without --join gif"}},
      // Options for inputs and folders that these inputs or settings do not use.
      {{"--frame", "1"},
       "out",
       {"--frame 1 is ignored for 2 inputs of one picture (BMP); only GIF, ICO, PNG, TIF and WEBP "
        "files have frames or pages"}},
      {{"--base-dir", "in", "--copy-folder-structure"},
       "out",
       {"--base-dir is ignored without --copy-folder-structure=relative"}},
      // Where each is used: no warning.
      {{"--join", "gif", "--gif-loops", "0"}, "anim.gif", {}},
      {{"--join", "horizontal", "--set", "WhenEncounterName=1"}, "all.png", {}},
      {{"-t", "png", "--set", "UseTrans=1", "--set", "TransColor=FF0000"}, "out", {}},
      {{"-t", "jpg", "--quality", "50"}, "out", {}},
      {{"-t", "j2k", "--quality", "50"}, "out", {}},
      {{"-t", "tif", "--tif-compression", "jpeg", "--quality", "50"}, "out", {}},
      {{"-t", "webp", "--quality", "50"}, "out", {}},
      {{"-t", "webp", "--webp-lossless"}, "out", {}},
      {{"-t", "gif", "--gif-compression", "none"}, "out", {}},
      {{"--join", "horizontal", "--per-row", "2", "--tif-compression", "none", "--quality", "9"},
       "all.tif",
       {"--quality is ignored for TIF output with none compression"}},
      {{"--join", "vertical", "--inline", "--quality", "40"}, "all.jpg", {}},
      {{"--join", "gif", "--gif-delay", "5", "--gif-loops", "2", "--gif-compression", "none"},
       "anim.gif",
       {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string output = "o" + std::to_string(n++) + "/" + c.output;
    std::vector<std::string> args = c.args;
    for (const char* a : {"-o", output.c_str(), "in/a.bmp", "in/b.bmp"}) args.push_back(a);
    Result r = Batch(dir, args);
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_EQ(r.status, 0) << shown << r.err;
    EXPECT_TRUE(Exists(dir.File(output))) << shown;
    for (const std::string& w : c.warnings)
      EXPECT_EQ(Count(r.err, "tessaly-batch: warning: " + w), 1) << shown << "\n" << w << "\n" << r.err;
    EXPECT_EQ(Count(r.err, " is ignored "), int(c.warnings.size())) << shown << r.err;
    EXPECT_NE(r.err.find(", " + std::to_string(c.warnings.size()) + " warned"),
              std::string::npos)
        << shown << r.err;
  }

  // A stored compression out of range saves with the first choice, and the warning says so.
  WriteFileBytes(dir.File("tif.reg"),
                 "Windows Registry Editor Version 5.00\n\n"
                 "[HKEY_CURRENT_USER\\Software\\Tessaly\\Settings]\n"
                 "\"TifCompression\"=dword:00000063\n");
  Result r = Batch(dir, {"--settings", "tif.reg", "-t", "tif", "--quality", "50", "-o", "stored",
                         "in/a.bmp"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("--quality is ignored for TIF output with default compression"),
            std::string::npos)
      << r.err;
}

}  // namespace
