// tessaly-batch --help: every option in its group, every effect with each key's meaning, range
// and default, every line within 80 columns; --help EFFECT for one effect; and what the help
// says about defaults and window sizes holds for the files written.
#include <cerrno>
#include <cstring>
#include <sstream>

#include "convert/effect_table.h"
#include "tests/support/batch_runner.h"

namespace {

using batch_runner::Batch;
using batch_runner::MakeBmp;
using batch_runner::Result;

// The lines of `text` longer than 80 columns (bytes: the help is ASCII).
std::string LongLines(const std::string& text) {
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line))
    if (line.size() > 80) out += line + "\n";
  return out;
}

// The block of one effect in a --help effects or --help EFFECT text: from "Name:" at the start
// of a line to the next empty line.
std::string Block(const std::string& text, const std::string& name) {
  size_t at = text.compare(0, name.size() + 1, name + ":") == 0 ? 0 : text.find("\n" + name + ":");
  if (at == std::string::npos) return "";
  if (at > 0) ++at;
  size_t end = text.find("\n\n", at);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
}

// The two or more lines of one key in an effect block: "  key   meaning" and what it takes.
std::string KeyLines(const std::string& block, const std::string& key) {
  size_t at = block.find("\n  " + key + " ");
  if (at == std::string::npos) return "";
  size_t end = at + 1;
  do end = block.find('\n', end + 1);
  while (end != std::string::npos && block.compare(end + 1, 4, "    ") == 0);
  return block.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

TEST(BatchHelp, OptionsInGroupsEffectsListedEveryLineFits) {
  ScratchDir dir;
  Result r = Batch(dir, {"--help"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The groups in order, and each option under its group.
  const std::vector<std::pair<std::string, std::vector<std::string>>> groups = {
      {"Output:",
       {"--type", "--output", "--suffix", "--copy-folder-structure",
        "--copy-folder-structure=relative", "--when-exists"}},
      {"Input:", {"--recursive", "--files-from", "--null", "--frame", "--auto-orient"}},
      {"Joining and animation:", {"--join", "--per-row", "--inline", "--gif-delay", "--gif-loops"}},
      {"Format options:",
       {"--quality", "--gif-compression", "--tif-compression", "--webp-lossless",
        "--transparent", "--strip"}},
      {"Effects and settings:",
       {"--effect", "--use-defaults", "--settings", "--save-settings", "--set"}},
      {"Running:", {"--jobs", "--memory-limit", "--yes", "--quiet", "--verbose", "--dry-run"}},
      {"Information:", {"--help", "--version"}},
  };
  size_t previous = 0;
  for (size_t g = 0; g < groups.size(); ++g) {
    const size_t at = r.out.find("\n" + groups[g].first + "\n");
    ASSERT_NE(at, std::string::npos) << groups[g].first;
    EXPECT_GT(at, previous) << groups[g].first;
    previous = at;
    const size_t next =
        g + 1 < groups.size() ? r.out.find("\n" + groups[g + 1].first + "\n") : r.out.size();
    const std::string section = r.out.substr(at, next - at);
    for (const std::string& option : groups[g].second)
      EXPECT_NE(section.find(" " + option), std::string::npos) << groups[g].first << option;
  }
  // The order in which the starting points and the options apply, read across line breaks.
  std::string flowing;
  for (char c : r.out)
    if (c != ' ' && c != '\n') flowing += c;
    else if (!flowing.empty() && flowing.back() != ' ') flowing += ' ';
  EXPECT_NE(flowing.find("then the window's stored defaults with --use-defaults, then each "
                         "--settings FILE, then the other options in the order given."),
            std::string::npos);
  // The effect names on a line of their own; their keys are for --help EFFECT.
  EXPECT_NE(r.out.find("\n  Resize Flip Mirror Bpp Rotate"), std::string::npos) << r.out;
  for (const EffectInfo& e : EffectTable())
    EXPECT_NE(r.out.find(std::string(" ") + e.name), std::string::npos) << e.name;
  EXPECT_EQ(r.out.find("disableaveraging"), std::string::npos);

  EXPECT_EQ(LongLines(r.out), "");
  Result all = Batch(dir, {"--help", "effects"});
  EXPECT_EQ(all.status, 0);
  EXPECT_EQ(LongLines(all.out), "");
  for (const EffectInfo& e : EffectTable()) {
    Result one = Batch(dir, {"--help", e.name});
    EXPECT_EQ(one.status, 0) << e.name;
    EXPECT_EQ(LongLines(one.out), "") << e.name;
    // Every key has its meaning, what it takes and its default.
    const std::string block = Block(all.out, e.name);
    ASSERT_FALSE(block.empty()) << e.name;
    EXPECT_EQ(Block(one.out, e.name), block) << e.name;
    for (const EffectParam& p : e.params) {
      const std::string lines = KeyLines(block, p.key);
      EXPECT_NE(lines.find('\n'), std::string::npos) << e.name << " " << p.key << ": " << lines;
      EXPECT_GT(lines.find_first_not_of(' ', 2 + std::string(p.key).size()),
                2 + std::string(p.key).size())
          << e.name << " " << p.key << " has no meaning: " << lines;
      EXPECT_NE(lines.find("; default "), std::string::npos) << e.name << " " << p.key;
    }
  }

  Result v = Batch(dir, {"--version"});
  EXPECT_EQ(v.status, 0);
  // The GNU form: the build's project version (and commit), then the copyright and licence.
  const std::string first = v.out.substr(0, v.out.find('\n'));
  EXPECT_EQ(first, *TESSALY_COMMIT != '\0'
                       ? "tessaly-batch " TESSALY_VERSION " (commit " TESSALY_COMMIT ")"
                       : "tessaly-batch " TESSALY_VERSION);
  EXPECT_NE(v.out.find("\nCopyright (C) "), std::string::npos) << v.out;
  EXPECT_NE(v.out.find("\nLicence: "), std::string::npos) << v.out;
}

// What cannot be written to standard output is an error with the system's reason.
TEST(BatchHelp, StandardOutputWriteErrorsFail) {
  ScratchDir dir;
  MakeBmp(dir.File("a.bmp"), 3, 3, MakeRgbQuad(1, 2, 3));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"--version"}, {"--help", "resize"},
        {"--verbose", "-q", "-o", "out", "a.bmp"}}) {
    std::string cmd = batch_runner::Quote(batch_runner::kBinary);
    for (const std::string& a : args) cmd += " " + batch_runner::Quote(a);
    cmd = "cd " + batch_runner::Quote(dir.Path()) + " && " + cmd + " </dev/null >/dev/full 2>" +
          batch_runner::Quote(dir.File("err"));
    const int raw = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1) << args[0];
    EXPECT_EQ(ReadFileBytes(dir.File("err")),
              std::string("tessaly-batch: standard output: ") + std::strerror(ENOSPC) + "\n")
        << args[0];
  }
  // The pictures are still written.
  EXPECT_TRUE(batch_runner::Exists(dir.File("out/a.bmp")));
}

TEST(BatchHelp, OneEffectByNameOrCaptionInAnyCase) {
  ScratchDir dir;
  Result r = Batch(dir, {"--help", "RESIZE"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.compare(0, 7, "Resize:"), 0) << r.out;
  EXPECT_EQ(r.out.find("\nRotate:"), std::string::npos);
  const std::string block = Block(r.out, "Resize");
  const struct {
    const char* key;
    const char* takes;
  } keys[] = {{"mode", "both x y fit percent (or 0 to 4); default both"},
              {"width", "1 to 65535; 1 to 10000 with mode=percent, in pixels"},
              {"width", "; default 100"},
              {"height", "1 to 65535; 1 to 10000 with mode=percent, in pixels"},
              {"height", "; default 100"},
              {"kernel", "catrom (or 0 to 15); default quadratic"},
              {"overflow", "mirror (or 0 to\n"},
              {"disableaveraging", "0, 1, true or false; default 0"},
              {"shrinkonly", "0, 1, true or false; default 0"}};
  for (const auto& k : keys) {
    const std::string lines = KeyLines(block, k.key);
    EXPECT_NE(lines.find(k.takes), std::string::npos) << k.key << ":\n" << lines;
  }
  EXPECT_NE(KeyLines(block, "overflow").find("default color"), std::string::npos) << block;
  // The window filters take a window size, not a radius.
  for (const char* name : {"median", "Dilate", "ERODE"}) {
    Result w = Batch(dir, {"-h", name});
    EXPECT_EQ(w.status, 0) << name;
    EXPECT_NE(w.out.find("window size N (not a radius)"), std::string::npos) << w.out;
    EXPECT_NE(w.out.find("0 to 255, in pixels (the side of the window); default 1"),
              std::string::npos)
        << w.out;
  }
  // The caption as the window shows it, and the --help=NAME form.
  for (const char* topic : {"add text", "Add Text", "addtext"}) {
    Result t = Batch(dir, {"--help", topic});
    EXPECT_EQ(t.status, 0) << topic;
    EXPECT_EQ(t.out.compare(0, 8, "AddText:"), 0) << topic << t.out;
  }
  EXPECT_EQ(Batch(dir, {"--help=gamma"}).out.compare(0, 6, "Gamma:"), 0);
}

TEST(BatchHelp, UnknownEffectIsAUsageErrorListingTheNames) {
  ScratchDir dir;
  Result r = Batch(dir, {"--help", "sparkle"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("--help: unknown effect 'sparkle'"), std::string::npos) << r.err;
  for (const EffectInfo& e : EffectTable())
    EXPECT_NE(r.err.find(std::string(" ") + e.name), std::string::npos) << e.name;
  // A following option is not taken for a topic.
  EXPECT_EQ(Batch(dir, {"--help", "--version"}).status, 0);
}

// What the help says holds for the written file: the defaults of an effect given without keys,
// and the window filters' number being the side of an N x N window.
TEST(BatchHelp, StatedDefaultsAndWindowSizeHoldForTheWrittenFile) {
  ScratchDir dir;
  Result help = Batch(dir, {"--help", "resize"});
  auto defaultOf = [&](const char* key) {
    const std::string lines = KeyLines(Block(help.out, "Resize"), key);
    const size_t at = lines.find("; default ");
    return at == std::string::npos ? -1 : std::atoi(lines.c_str() + at + 10);
  };
  MakeBmp(dir.File("in/a.bmp"), 6, 4, MakeRgbQuad(200, 10, 10));
  Result r = Batch(dir, {"--effect", "resize", "-o", "out", "in/a.bmp"});
  ASSERT_EQ(r.status, 0) << r.err;
  Image resized;
  const std::string path = dir.File("out/a.bmp");
  ASSERT_TRUE(LoadImageFile(resized, path.c_str(), ImageFormat::Bmp));
  EXPECT_EQ(resized.Width(), defaultOf("width"));
  EXPECT_EQ(resized.Height(), defaultOf("height"));

  // One white pixel on black: Dilate with 3 makes a 3 x 3 square of it (a radius of 3 would
  // make 7 x 7), Erode with 3 removes it.
  Image speck;
  ASSERT_NE(speck.Create(11, 11, 24, ImageFormat::Bmp), nullptr);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 11; ++x) speck.WriteColor(x, y, MakeRgbQuad(0, 0, 0), false);
  speck.WriteColor(5, 5, MakeRgbQuad(255, 255, 255), false);
  ASSERT_TRUE(SaveImageFile(speck, dir.File("speck.bmp").c_str(), ImageFormat::Bmp));
  const struct {
    const char* effect;
    int white;
  } cases[] = {{"dilate:radius=3", 9}, {"dilate:radius=1", 1}, {"erode:radius=3", 0}};
  int n = 0;
  for (const auto& c : cases) {
    const std::string folder = "w" + std::to_string(n++);
    r = Batch(dir, {"--effect", c.effect, "-o", folder, "speck.bmp"});
    ASSERT_EQ(r.status, 0) << r.err;
    Image back;
    const std::string written = dir.File(folder + "/speck.bmp");
    ASSERT_TRUE(LoadImageFile(back, written.c_str(), ImageFormat::Bmp)) << c.effect;
    int white = 0;
    for (int y = 0; y < back.Height(); ++y)
      for (int x = 0; x < back.Width(); ++x) white += back.ReadColor(x, y, false).rgbRed > 128;
    EXPECT_EQ(white, c.white) << c.effect;
  }
}

}  // namespace
