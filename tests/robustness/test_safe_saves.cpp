// Saves that fail part way or are killed: tessaly-batch's plain, joined and animated outputs
// under a file size limit (a full disk), outputs in a place that cannot be written, and a save
// killed at a fixed point while its temporary file is being written. An existing target must stay byte for byte
// as it was, a new one must not appear, and no temporary file may be left by a failed save.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "image/image_file.h"
#include "tests/support/corpus.h"

namespace {

const std::string kBinary = std::string(TESSALY_BINARY_DIR) + "/cli/tessaly-batch";

struct Result {
  int status = -1;
  std::string err;
};

// Runs tessaly-batch in `dir` with standard input from /dev/null; with `fileSizeLimit` above 0
// every file it writes is cut at that many bytes (writes past it fail with EFBIG).
Result Batch(const ScratchDir& dir, const std::vector<std::string>& args,
             rlim_t fileSizeLimit = 0) {
  const std::string errPath = dir.File(".err");
  pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.Path().c_str()) != 0) _exit(120);
    setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
    int in = open("/dev/null", O_RDONLY);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || err < 0) _exit(121);
    dup2(in, 0);
    dup2(err, 1);
    dup2(err, 2);
    if (fileSizeLimit > 0) {
      signal(SIGXFSZ, SIG_IGN);  // stays ignored across exec
      struct rlimit limit = {fileSizeLimit, fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(kBinary.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(kBinary.c_str(), argv.data());
    _exit(122);
  }
  Result r;
  int raw = 0;
  if (child > 0 && waitpid(child, &raw, 0) == child && WIFEXITED(raw)) r.status = WEXITSTATUS(raw);
  r.err = ReadFileBytes(errPath);
  std::filesystem::remove(errPath);
  return r;
}

// A picture of noise: it compresses badly in every format, so its output is large.
void MakeNoiseBmp(const std::string& path, int w, int h, unsigned seed) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  Image image;
  ASSERT_NE(image.Create(w, h, 24, ImageFormat::Bmp), nullptr);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = image.RowPointer(y);
    for (int x = 0; x < w * 3; ++x) row[x] = uint8_t(rng());
  }
  ASSERT_TRUE(SaveImageFile(image, path.c_str(), ImageFormat::Bmp));
}

// Names of the files in a folder (not recursive), sorted.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(folder, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    out.push_back(it->path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

struct Case {
  const char* label;
  std::vector<std::string> args;  // without the inputs
  std::string target;             // relative to the scratch folder
};

// Each kind of output with a save that runs out of space part way.
std::vector<Case> OutputKinds() {
  return {
      {"plain", {"-t", "PNG", "--when-exists", "overwrite", "-o", "out"}, "out/a.png"},
      {"joined", {"--join", "horizontal", "-y", "-o", "out/joined.png"}, "out/joined.png"},
      {"animated", {"--join", "gif", "-y", "-o", "out/anim.gif"}, "out/anim.gif"},
  };
}

struct SafeSaveTest : ::testing::Test {
  ScratchDir dir;
  void SetUp() override {
    MakeNoiseBmp(dir.File("in/a.bmp"), 240, 200, 1);
    MakeNoiseBmp(dir.File("in/b.bmp"), 240, 200, 2);
  }
  std::vector<std::string> Inputs() const { return {"in/a.bmp", "in/b.bmp"}; }
};

// Every output here is well above 64 KB (noise of 240 × 200 pixels): the limit cuts it part way.
constexpr rlim_t kDiskFull = 64 * 1024;

TEST_F(SafeSaveTest, DiskFullLeavesAnExistingTargetUntouched) {
  for (const Case& c : OutputKinds()) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(dir.File("out"));
    std::filesystem::create_directories(dir.File("out"));
    const std::string previous = std::string("previous ") + c.label + std::string(1000, '.');
    ASSERT_TRUE(WriteFileBytes(dir.File(c.target), previous));
    std::vector<std::string> args = c.args;
    for (const std::string& in : Inputs()) args.push_back(in);

    Result r = Batch(dir, args, kDiskFull);
    EXPECT_EQ(r.status, 1) << r.err;
    // The failed save is named in the GNU form with the codec's reason.
    EXPECT_NE(r.err.find("tessaly-batch: " + c.target + ": "), std::string::npos) << r.err;
    EXPECT_EQ(ReadFileBytes(dir.File(c.target)), previous);
    // Only the old target: no temporary file, and (plain run) no second output of b.bmp.
    EXPECT_EQ(Names(dir.File("out")),
              std::vector<std::string>{std::filesystem::path(c.target).filename().string()});
  }
}

TEST_F(SafeSaveTest, DiskFullWritesNoFileWhereThereWasNone) {
  for (const Case& c : OutputKinds()) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(dir.File("out"));
    std::vector<std::string> args = c.args;
    for (const std::string& in : Inputs()) args.push_back(in);
    Result r = Batch(dir, args, kDiskFull);
    EXPECT_EQ(r.status, 1) << r.err;
    // The failed save is named in the GNU form with the system's reason.
    EXPECT_NE(r.err.find("tessaly-batch: " + c.target + ": " + std::strerror(EFBIG) + "\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(Names(dir.File("out")), std::vector<std::string>{});
  }
}

// The same runs without the limit succeed: the failures above come from the full disk alone.
TEST_F(SafeSaveTest, WithoutTheLimitEveryOutputIsWritten) {
  for (const Case& c : OutputKinds()) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(dir.File("out"));
    std::vector<std::string> args = c.args;
    for (const std::string& in : Inputs()) args.push_back(in);
    Result r = Batch(dir, args);
    EXPECT_EQ(r.status, 0) << r.err;
    Image image;
    EXPECT_TRUE(LoadImageFile(image, dir.File(c.target).c_str(), ImageFormat::AutoDetect))
        << image.LastError();
    EXPECT_GT(std::filesystem::file_size(dir.File(c.target)), kDiskFull)
        << "too small for the limit to cut it part way";
  }
}

// A joined or animated output whose folder cannot be made (a file stands in its place) is a
// save error that creates nothing.
TEST_F(SafeSaveTest, UnwritablePlaceIsASaveErrorThatWritesNothing) {
  const std::string blocker = "not-a-folder";
  ASSERT_TRUE(WriteFileBytes(dir.File(blocker), "a file"));
  for (const char* output : {"not-a-folder/joined.png", "not-a-folder/anim.gif"}) {
    SCOPED_TRACE(output);
    const bool gif = std::string(output).find(".gif") != std::string::npos;
    std::vector<std::string> args = {"--join", gif ? "gif" : "vertical", "-y", "-o", output};
    for (const std::string& in : Inputs()) args.push_back(in);
    Result r = Batch(dir, args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("tessaly-batch: " + std::string(output) + ": "), std::string::npos)
        << r.err;
    EXPECT_EQ(ReadFileBytes(dir.File(blocker)), "a file");
  }
}

// A save stopped at a fixed point: the test hook kills tessaly-batch once this many bytes of the
// temporary file are written (every output here is larger).
constexpr long long kKillAfter = 20000;

// Runs tessaly-batch in `dir` with the kill hook set to `hook` ("N" or "N:SIGNAL"); the raw
// wait status.
int BatchSignalledAfter(const ScratchDir& dir, const std::vector<std::string>& args,
                        const std::string& hook) {
  pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.Path().c_str()) != 0) _exit(120);
    setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
    setenv("TESSALY_TEST_KILL_SAVE_AFTER_BYTES", hook.c_str(), 1);
    int null = open("/dev/null", O_RDWR);
    if (null < 0) _exit(121);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(kBinary.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(kBinary.c_str(), argv.data());
    _exit(122);
  }
  int raw = -1;
  if (child < 0 || waitpid(child, &raw, 0) != child) return -1;
  return raw;
}

// A plain, a joined and an animated save killed after kKillAfter bytes of its temporary file:
// the target stays byte for byte as it was, and the killed process, which cannot clean up,
// leaves exactly that much of its temporary file beside it. The next run replaces the target
// with a whole picture all the same.
TEST_F(SafeSaveTest, KilledSaveLeavesTheTargetUntouched) {
  for (const Case& c : OutputKinds()) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(dir.File("out"));
    std::filesystem::create_directories(dir.File("out"));
    const std::string previous = std::string("what was here before ") + c.label;
    ASSERT_TRUE(WriteFileBytes(dir.File(c.target), previous));
    // One file at a time, so that the first save is the one stopped and no other is under way.
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), {"-y", "-j", "1"});
    for (const std::string& in : Inputs()) args.push_back(in);

    const int raw = BatchSignalledAfter(dir, args, std::to_string(kKillAfter));
    ASSERT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGKILL) << "status " << raw;
    EXPECT_EQ(ReadFileBytes(dir.File(c.target)), previous);
    const std::string name = std::filesystem::path(c.target).filename().string();
    const std::vector<std::string> names = Names(dir.File("out"));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], name);
    ASSERT_EQ(names[0].compare(0, name.size() + 6, "." + name + ".tmp-"), 0) << names[0];
    EXPECT_EQ(std::filesystem::file_size(dir.File("out/" + names[0])), uintmax_t(kKillAfter));

    Result again = Batch(dir, args);
    EXPECT_EQ(again.status, 0) << again.err;
    Image image;
    EXPECT_TRUE(LoadImageFile(image, dir.File(c.target).c_str(), ImageFormat::AutoDetect))
        << image.LastError();
  }
}

// A stop signal arriving while the first output's temporary file is half written (the hook
// raises it there): the program's handler asks the run to stop, the save in flight is abandoned
// with its temporary file, nothing else is written and the existing target is untouched. The
// same for every stop signal, and for the one output of a join or an animation.
TEST_F(SafeSaveTest, SignalDuringASaveAbandonsTheFileInFlight) {
  struct SignalCase {
    Case output;
    const char* hook;
    long long killAfter = kKillAfter;
  };
  const std::vector<Case> kinds = OutputKinds();
  // The JPEG and TIFF writers too, stopped early in their rows.
  const Case jpeg = {"plain JPEG", {"-t", "JPG", "--when-exists", "overwrite", "-o", "out"},
                     "out/a.jpg"};
  const Case tiff = {"plain TIFF", {"-t", "TIF", "--when-exists", "overwrite", "-o", "out"},
                     "out/a.tif"};
  const SignalCase cases[] = {
      {kinds[0], ":TERM"}, {kinds[0], ":INT"},  {kinds[0], ":HUP"},
      {kinds[0], ":PIPE"}, {kinds[0], ":USR1"}, {kinds[0], ":USR2"},
      {kinds[0], ":ALRM"}, {kinds[0], ":XCPU"}, {kinds[0], ":XFSZ"},
      {kinds[1], ":TERM"}, {kinds[2], ":TERM"},
      {jpeg, ":TERM", 4000},  {tiff, ":TERM", 4000},
  };
  for (const SignalCase& sc : cases) {
    const Case& c = sc.output;
    SCOPED_TRACE(std::string(c.label) + sc.hook);
    std::filesystem::remove_all(dir.File("out"));
    std::filesystem::create_directories(dir.File("out"));
    const std::string previous = "what was here before";
    ASSERT_TRUE(WriteFileBytes(dir.File(c.target), previous));
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), {"-y", "-j", "1"});
    for (const std::string& in : Inputs()) args.push_back(in);
    std::string hook = std::to_string(sc.killAfter) + sc.hook;

    const int raw = BatchSignalledAfter(dir, args, hook);
    ASSERT_TRUE(WIFEXITED(raw)) << "status " << raw;
    EXPECT_EQ(WEXITSTATUS(raw), 3);
    // Only the file that was there: no temporary file, no later output.
    const std::string name = std::filesystem::path(c.target).filename().string();
    EXPECT_EQ(Names(dir.File("out")), std::vector<std::string>{name});
    EXPECT_EQ(ReadFileBytes(dir.File(c.target)), previous);
  }
}

// The hook past the end of the output stops nothing: the save is written and renamed as usual.
TEST_F(SafeSaveTest, KillHookBeyondTheOutputLetsTheSaveFinish) {
  for (const Case& c : OutputKinds()) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(dir.File("out"));
    std::vector<std::string> args = c.args;
    for (const std::string& in : Inputs()) args.push_back(in);
    const int raw = BatchSignalledAfter(dir, args, std::to_string(1LL << 40));
    ASSERT_TRUE(WIFEXITED(raw)) << "status " << raw;
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    Image image;
    EXPECT_TRUE(LoadImageFile(image, dir.File(c.target).c_str(), ImageFormat::AutoDetect))
        << image.LastError();
    for (const std::string& name : Names(dir.File("out")))
      EXPECT_NE(name[0], '.') << "temporary file left: " << name;
  }
}

}  // namespace
