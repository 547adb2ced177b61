// End-to-end runs of tessaly-batch on small fixtures: the files it writes, what it logs and its
// exit status. Standard input is never a terminal here.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include <zlib.h>

#include "convert/conversion_settings.h"
#include "convert/effect_table.h"
#include "tests/support/batch_runner.h"

namespace {

using batch_runner::Batch;
using batch_runner::Exists;
using batch_runner::kBinary;
using batch_runner::Listing;
using batch_runner::MakeBmp;
using batch_runner::Quote;
using batch_runner::Result;

struct BatchTest : ::testing::Test {
  ScratchDir dir;
  void SetUp() override {
    MakeBmp(dir.File("in/a.bmp"), 6, 4, MakeRgbQuad(200, 10, 10));
    MakeBmp(dir.File("in/b.BMP"), 5, 3, MakeRgbQuad(10, 200, 10));
    MakeBmp(dir.File("in/sub/c.bmp"), 4, 4, MakeRgbQuad(10, 10, 200));
    WriteFileBytes(dir.File("in/notes.txt"), "not an image");
  }
};

}  // namespace

TEST_F(BatchTest, ConvertsAFolderAndLogs) {
  Result r = Batch(dir, {"-t", "png", "-o", "out/new", "in"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Listing(dir.File("out/new")), (std::vector<std::string>{"a.png", "b.png"}));
  EXPECT_EQ(r.err,
            "tessaly-batch: Converting...\ntessaly-batch: Finished\n"
            "tessaly-batch: 2 written, 0 failed, 0 skipped, 0 warned\n");
  EXPECT_EQ(r.out, "");
  Image check;
  ASSERT_TRUE(LoadImageFile(check, dir.File("out/new/a.png").c_str(), ImageFormat::Png));
  EXPECT_EQ(check.Width(), 6);
}

TEST_F(BatchTest, RecursiveWithCopiedFolders) {
  std::string in = dir.File("in");
  Result r = Batch(dir, {"-r", "--copy-folder-structure", "-o", "out", in});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string rel = in.substr(1);  // the input folder below the root
  EXPECT_EQ(Listing(dir.File("out")),
            (std::vector<std::string>{rel + "/a.bmp", rel + "/b.bmp", rel + "/sub/c.bmp"}));
}

TEST_F(BatchTest, SymlinkedFoldersAreNotFollowed) {
  std::filesystem::create_directory_symlink(dir.File("in/sub"), dir.File("in/link"));
  Result r = Batch(dir, {"-r", "-o", "out", "in"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Listing(dir.File("out")), (std::vector<std::string>{"a.bmp", "b.bmp", "c.bmp"}));
}

TEST_F(BatchTest, SecondRunPromptNumberSkip) {
  ASSERT_EQ(Batch(dir, {"-o", "out", "in/a.bmp"}).status, 0);
  std::string before = ReadFileBytes(dir.File("out/a.bmp"));
  std::filesystem::remove(dir.File("in/a.bmp"));
  MakeBmp(dir.File("in/a.bmp"), 9, 9, MakeRgbQuad(1, 2, 3));

  Result prompt = Batch(dir, {"-o", "out", "in/a.bmp"});
  EXPECT_EQ(prompt.status, 3);
  EXPECT_NE(prompt.err.find("--when-exists"), std::string::npos) << prompt.err;
  EXPECT_EQ(ReadFileBytes(dir.File("out/a.bmp")), before);

  Result skip = Batch(dir, {"-o", "out", "--when-exists", "skip", "in/a.bmp"});
  EXPECT_EQ(skip.status, 0);
  EXPECT_NE(skip.err.find("tessaly-batch: out/a.bmp: Skipped\n"), std::string::npos) << skip.err;

  Result number = Batch(dir, {"-o", "out", "--when-exists", "number", "in/a.bmp", "in/a.bmp"});
  EXPECT_EQ(number.status, 0);
  // The existing a.bmp: the first gets a-1; the second, told apart from the first, a-2.
  EXPECT_EQ(Listing(dir.File("out")), (std::vector<std::string>{"a-1.bmp", "a-2.bmp", "a.bmp"}));

  Result yes = Batch(dir, {"-y", "-o", "out", "in/a.bmp"});
  EXPECT_EQ(yes.status, 0);
  EXPECT_NE(ReadFileBytes(dir.File("out/a.bmp")), before);
}

// A file that fails to load is named with its codec's text, or with the system's reason when
// it cannot be opened at all.
TEST_F(BatchTest, FailedLoadsAndSaves) {
  WriteFileBytes(dir.File("in/broken.bmp"), "BM not really");
  Result r = Batch(dir, {"-o", "out", "in/broken.bmp", "in/a.bmp", "in/missing.bmp",
                         "in/a.bmp/x.bmp"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "tessaly-batch: Converting...\n"
            "tessaly-batch: in/broken.bmp: Not a BMP\n"
            "tessaly-batch: in/missing.bmp: No such file or directory\n"
            "tessaly-batch: in/a.bmp/x.bmp: Not a directory\n"
            "tessaly-batch: Finished\n"
            "tessaly-batch: 1 written, 3 failed, 0 skipped, 0 warned\n");
  EXPECT_EQ(Listing(dir.File("out")), (std::vector<std::string>{"a.bmp"}));

  WriteFileBytes(dir.File("blocker"), "x");
  Result joined = Batch(dir, {"--join", "horizontal", "-o", "blocker/all.bmp", "in/a.bmp"});
  EXPECT_EQ(joined.status, 1);
  EXPECT_NE(joined.err.find("tessaly-batch: blocker/all.bmp: "), std::string::npos) << joined.err;
}

// A picture beyond the memory limit says how large it is, what it needs and what the limit is,
// where the user can raise it; a higher --memory-limit raises the limit it is measured against.
TEST_F(BatchTest, PictureTooLargeSaysItsSizeAndTheLimit) {
  // A PNG of 100000 × 100000 RGB pixels (27.9 GiB decoded) whose data ends at once: the size
  // is refused before any row is read.
  auto chunk = [](const std::string& type, const std::string& data) {
    std::string out;
    for (int shift : {24, 16, 8, 0}) out += char((data.size() >> shift) & 0xff);
    out += type + data;
    const std::string body = type + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    for (int shift : {24, 16, 8, 0}) out += char((crc >> shift) & 0xff);
    return out;
  };
  const std::string side("\x00\x01\x86\xa0", 4);  // 100000
  WriteFileBytes(dir.File("in/huge.png"),
                 "\x89PNG\r\n\x1a\n" + chunk("IHDR", side + side + std::string("\x08\x02\0\0\0", 5)) +
                     chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + chunk("IEND", ""));
  Result r = Batch(dir, {"-q", "-o", "out", "in/huge.png"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tessaly-batch: in/huge.png: picture too large: 100000 × 100000 needs 28 GiB "
                   "(limit 7.6 GiB, see --memory-limit)\n");
  r = Batch(dir, {"-q", "--memory-limit", "9G", "-o", "out", "in/huge.png"});
  EXPECT_NE(r.err.find("needs 28 GiB (limit 9.0 GiB, see --memory-limit)"), std::string::npos)
      << r.err;
  // A join and an animation say the same.
  r = Batch(dir, {"-q", "--join", "gif", "-o", "out/a.gif", "in/huge.png", "in/a.bmp"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("in/huge.png: picture too large: 100000 × 100000"), std::string::npos)
      << r.err;
}

// Only regular files are read. A FIFO would block the load until something writes to it, a
// device may never end: named on the command line each is a load error with its reason, and a
// folder scan passes them over even with an image's name.
TEST_F(BatchTest, SpecialFilesAreNeverRead) {
  ASSERT_EQ(mkfifo(dir.File("in/pipe.bmp").c_str(), 0600), 0);
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = dir.File("in/sock.bmp");
  ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

  Result scan = Batch(dir, {"-o", "out", "in"});
  EXPECT_EQ(scan.status, 0) << scan.err;
  EXPECT_EQ(Listing(dir.File("out")), (std::vector<std::string>{"a.bmp", "b.bmp"}));

  const struct {
    std::string input;
    const char* reason;
  } cases[] = {
      {"in/pipe.bmp", "in/pipe.bmp: Not a regular file: a FIFO"},
      {"in/sock.bmp", "in/sock.bmp: Not a regular file: a socket"},
      {"/dev/zero", "/dev/zero: Not a regular file: a device"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir.File("named"));
    Result r = Batch(dir, {"-o", "named", c.input, "in/a.bmp"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_EQ(Listing(dir.File("named")), (std::vector<std::string>{"a.bmp"})) << c.input;
  }
  close(sock);
}

namespace {

// Root lists and reads every folder whatever its mode. A test of a permission error run as root
// runs tessaly-batch in a user namespace of its own, where it is the unprivileged "nobody" and
// the modes count. True when "nobody" can read the inputs and write into out/ there (so the
// test sees the permission error it wants and no other), false when this system allows no such
// namespace or the scratch folder lies beyond nobody's reach.
bool PrepareRunAsNobody(const ScratchDir& dir) {
  using std::filesystem::perms;
  const perms readable = perms::owner_all | perms::group_read | perms::group_exec |
                         perms::others_read | perms::others_exec;
  std::error_code ec;
  std::filesystem::permissions(dir.Path(), readable, ec);
  std::filesystem::create_directories(dir.File("out"), ec);
  std::filesystem::permissions(dir.File("out"), perms::all, ec);
  const std::string probe = "cd " + Quote(dir.Path()) +
                            " && unshare -U sh -c 'test -r in/a.bmp && test -w out' "
                            ">/dev/null 2>&1";
  return std::system(probe.c_str()) == 0;
}

}  // namespace

// Inputs that yield no image file fail the run, and a folder that cannot be listed (or a file
// that cannot be read) is an error with its reason, counted as failed, while the other inputs
// are still converted.
TEST_F(BatchTest, NoImagesFoundOrAnUnreadableFolderFails) {
  std::filesystem::create_directories(dir.File("empty"));
  std::filesystem::create_directories(dir.File("text"));
  WriteFileBytes(dir.File("text/readme.txt"), "words");
  for (const char* input : {"empty", "text"}) {
    Result r = Batch(dir, {"-r", "-o", "out", input});
    EXPECT_EQ(r.status, 1) << input << ": " << r.err;
    EXPECT_NE(r.err.find("tessaly-batch: no image files found"), std::string::npos) << r.err;
    EXPECT_EQ(Listing(dir.File("out")), std::vector<std::string>{}) << input;
  }
  // A folder without permissions.
  std::filesystem::create_directories(dir.File("locked"));
  MakeBmp(dir.File("locked/x.bmp"), 2, 2, MakeRgbQuad(1, 1, 1));
  using std::filesystem::perms;
  const bool root = geteuid() == 0;
  if (root && !PrepareRunAsNobody(dir)) {
    std::printf("note: running as root without an unprivileged user namespace, so no folder is "
                "unreadable: checked only that a folder of mode 000 is converted\n");
    std::filesystem::permissions(dir.File("locked"), perms::none);
    Result r = Batch(dir, {"-o", "out", "locked", "in/a.bmp"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Listing(dir.File("out")), (std::vector<std::string>{"a.bmp", "x.bmp"}));
    return;
  }
  std::filesystem::permissions(dir.File("locked"), perms::none);
  const std::vector<std::string> args = {"-o", "out", "locked", "in/a.bmp"};
  Result r = Batch(dir, args, "", root ? "unshare -U" : "");
  std::filesystem::permissions(dir.File("locked"), perms::owner_all);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("tessaly-batch: locked: Permission denied\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("tessaly-batch: 1 written, 1 failed, 0 skipped"), std::string::npos)
      << r.err;
  EXPECT_EQ(Listing(dir.File("out")), (std::vector<std::string>{"a.bmp"}));

  std::filesystem::permissions(dir.File("in/b.BMP"), perms::none);
  const std::vector<std::string> file = {"-q", "-o", "out", "in/b.BMP"};
  Result locked = Batch(dir, file, "", root ? "unshare -U" : "");
  EXPECT_EQ(locked.status, 1);
  EXPECT_EQ(locked.err, "tessaly-batch: in/b.BMP: Permission denied\n");

  // An output folder that may not be written: the save error gives the system's reason.
  std::filesystem::permissions(dir.File("in/b.BMP"), perms::owner_all);
  std::filesystem::create_directories(dir.File("readonly"));
  std::filesystem::permissions(dir.File("readonly"), perms::owner_read | perms::owner_exec |
                                                         perms::others_read | perms::others_exec);
  Result save = Batch(dir, {"-q", "-o", "readonly", "in/a.bmp"}, "", root ? "unshare -U" : "");
  std::filesystem::permissions(dir.File("readonly"), perms::owner_all);
  EXPECT_EQ(save.status, 1);
  EXPECT_EQ(save.err, "tessaly-batch: readonly/a.bmp: Permission denied\n");
  EXPECT_EQ(Listing(dir.File("readonly")), std::vector<std::string>{});
}

// A write the system refuses is told by the system's reason, for every writer, and leaves
// nothing behind: here the file size limit (ulimit -f), which fails writes as a full disk does.
TEST_F(BatchTest, RefusedWritesAndFoldersGiveTheSystemsReason) {
  // Noise, which no writer packs into the 1 KiB the limit allows.
  Image noise;
  ASSERT_NE(noise.Create(160, 120, 24, ImageFormat::Bmp), nullptr);
  uint32_t seed = 1;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) {
      seed = seed * 1664525u + 1013904223u;
      noise.WriteColor(x, y, MakeRgbQuad(uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8)),
                       false);
    }
  ASSERT_TRUE(SaveImageFile(noise, dir.File("big.bmp").c_str(), ImageFormat::Bmp));
  const std::string limited = "sh -c 'ulimit -f 1 && exec \"$0\" \"$@\"'";
  for (const std::string type :
       {"bmp", "gif", "jpg", "pcx", "png", "ppm", "ras", "tga", "tif", "webp", "j2k"}) {
    const std::string out = "full-" + type;
    Result r = Batch(dir, {"-q", "-t", type, "-o", out, "big.bmp"}, "", limited);
    EXPECT_EQ(r.status, 1) << type;
    EXPECT_EQ(r.err, "tessaly-batch: " + out + "/big." + type + ": " + std::strerror(EFBIG) + "\n")
        << type;
    EXPECT_EQ(Listing(dir.File(out)), std::vector<std::string>{}) << type;
  }
  // A folder that cannot be made says why.
  WriteFileBytes(dir.File("plain"), "a file");
  Result r = Batch(dir, {"-q", "-o", "plain/sub", "in/a.bmp"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tessaly-batch: -o plain/sub: cannot create the folder: " +
                       std::string(std::strerror(ENOTDIR)) + "\n");
}

// A join's output file takes every extension the readers know for a type that is written, in
// any case, and is written in that type.
TEST_F(BatchTest, JoinOutputTakesEveryExtensionOfAWrittenType) {
  const struct {
    const char* name;
    std::string magic;
  } cases[] = {{"sheet.tiff", "II*"}, {"sheet.TIF", "II*"}, {"sheet.jpeg", "\xff\xd8\xff"},
               {"sheet.jfif", "\xff\xd8\xff"}, {"sheet.JPE", "\xff\xd8\xff"}};
  for (const auto& c : cases) {
    const std::string out = std::string("joins/") + c.name;
    Result r = Batch(dir, {"-q", "--join", "horizontal", "-o", out, "in/a.bmp", "in/b.BMP"});
    EXPECT_EQ(r.status, 0) << c.name << r.err;
    EXPECT_EQ(ReadFileBytes(dir.File(out)).substr(0, c.magic.size()), c.magic) << c.name;
  }
}

TEST_F(BatchTest, UsageErrorsNameTheOptionAndWriteNothing) {
  struct Case {
    std::vector<std::string> args;
    const char* names;
  };
  const Case cases[] = {
      {{"in/a.bmp"}, "-o"},
      {{"-o", "out"}, "no input"},
      {{"-t", "XYZ", "-o", "out", "in/a.bmp"}, "XYZ"},
      {{"--bogus", "-o", "out", "in/a.bmp"}, "unknown option '--bogus'"},
      {{"--bogus=1", "-o", "out", "in/a.bmp"}, "unknown option '--bogus'"},
      {{"-rx", "-o", "out", "in/a.bmp"}, "unknown option '-x'"},
      {{"-rt", "png", "-o", "out", "in/a.bmp"}, "-t needs a value and cannot be bundled in '-rt'"},
      {{"--strip=yes", "-o", "out", "in/a.bmp"}, "--strip takes no value"},
      {{"--null", "-o", "out", "in/a.bmp"}, "--null applies only to a --files-from list"},
      {{"--when-exists", "ask", "-o", "out", "in/a.bmp"},
       "--when-exists: 'ask' is not one of prompt, overwrite, number, skip"},
      {{"--tif-compression=zip", "-o", "out", "in/a.bmp"},
       "--tif-compression: 'zip' is not one of default, none, rle, fax3, fax4, lzw, jpeg"},
      {{"--quality", "high", "-o", "out", "in/a.bmp"}, "--quality"},
      {{"--join", "diagonal", "-o", "out", "in/a.bmp"}, "diagonal"},
      {{"--effect", "Sparkle", "-o", "out", "in/a.bmp"}, "Sparkle"},
      {{"--effect", "Resize:colour=1", "-o", "out", "in/a.bmp"}, "colour"},
      {{"--effect", "Resize:width=wide", "-o", "out", "in/a.bmp"}, "width"},
      {{"--effect", "Bpp:bits=16", "-o", "out", "in/a.bmp"}, "bits"},
      // Numbers outside what the effect uses name the effect, the key and the range.
      {{"--effect", "rotate:degrees=400", "-o", "out", "in/a.bmp"},
       "--effect rotate:degrees=400: degrees must be -360 to 360"},
      {{"--effect", "Colorize:hue=10,saturation=256", "-o", "out", "in/a.bmp"},
       "--effect Colorize:saturation=256: saturation must be 0 to 255"},
      {{"--effect", "Resize:mode=5", "-o", "out", "in/a.bmp"},
       "mode must be one of both x y fit percent (or 0 to 4)"},
      // Percentages have a range of their own, whichever key comes first.
      {{"--effect", "Resize:mode=percent,width=20000", "-o", "out", "in/a.bmp"},
       "--effect Resize:mode=percent,width=20000: width must be 1 to 10000 with mode=percent, "
       "not 20000"},
      {{"--effect", "Resize:height=0,mode=4", "-o", "out", "in/a.bmp"},
       "height must be 1 to 65535"},
      {{"--effect", "Resize:width=10001", "--effect", "Resize:mode=percent", "-o", "out",
        "in/a.bmp"},
       "width must be 1 to 10000 with mode=percent, not 10001"},
      {{"--set", "ResizeWidth=20000", "--set", "ResizeMethod=4", "-o", "out", "in/a.bmp"},
       "--set ResizeMethod=4: ResizeWidth must be 1 to 10000 with ResizeMethod=4, not 20000"},
      {{"--effect", "Resize:shrinkonly=yes", "-o", "out", "in/a.bmp"},
       "shrinkonly must be 0, 1, true or false"},
      {{"--set", "ImageQuality=101", "-o", "out", "in/a.bmp"},
       "--set ImageQuality=101: ImageQuality must be 0 to 100"},
      {{"--gif-delay", "70000", "-o", "out", "in/a.bmp"},
       "--gif-delay must be 0 to 65535, not '70000'"},
      {{"--per-row", "0", "-o", "out", "in/a.bmp"}, "--per-row must be 1 or more, not '0'"},
      {{"--set", "Nope=1", "-o", "out", "in/a.bmp"}, "Nope"},
      {{"--set", "ImageQuality=x", "-o", "out", "in/a.bmp"}, "ImageQuality"},
      {{"--settings", "missing.reg", "-o", "out", "in/a.bmp"}, "missing.reg"},
      {{"--transparent", "red", "-o", "out", "in/a.bmp"}, "--transparent"},
      {{"-j", "0", "-o", "out", "in/a.bmp"}, "-j"},
      {{"--memory-limit", "0", "-o", "out", "in/a.bmp"}, "--memory-limit: '0' is not a size"},
      {{"--memory-limit=2T", "-o", "out", "in/a.bmp"}, "--memory-limit: '2T' is not a size"},
      {{"-o"}, "-o needs a value"},
      {{"-o", "-", "in/a.bmp"}, "-o -: pictures cannot go to standard output"},
      {{"--base-dir", "nowhere", "-o", "out", "in/a.bmp"},
       "--base-dir nowhere: No such file or directory"},
      {{"--base-dir", "in/a.bmp", "-o", "out", "in/a.bmp"}, "--base-dir in/a.bmp: Not a directory"},
      // A limit that cannot hold one row of the widest picture says what it needs.
      {{"--memory-limit", "10", "-o", "out", "in/a.bmp", "in/b.BMP"},
       "--memory-limit: 10 bytes cannot hold one decoded row of in/a.bmp (6 pixels wide: 24 "
       "bytes); give at least 24"},
      // A join's output file is checked before any work: its extension gives the format.
      {{"--join", "horizontal", "-o", "out/all", "in/a.bmp"}, "needs an extension"},
      {{"--join", "vertical", "-o", "out/all.", "in/a.bmp"}, "needs an extension"},
      {{"--join", "horizontal", "-o", "out/all.xyz", "in/a.bmp"},
       "-o out/all.xyz: '.xyz' is not an output format (one of BMP"},
      {{"--join", "gif", "-o", "out/anim.png", "in/a.bmp"}, "must end in .gif"},
      {{"--join", "gif", "-o", "out/anim", "in/a.bmp"}, "must end in .gif"},
  };
  for (const Case& c : cases) {
    Result r = Batch(dir, c.args);
    EXPECT_EQ(r.status, 2) << c.names << ": " << r.err;
    EXPECT_NE(r.err.find(c.names), std::string::npos) << r.err;
    EXPECT_FALSE(Exists(dir.File("out"))) << c.names;
  }
}

TEST_F(BatchTest, SettingsFileAndSet) {
  WriteFileBytes(dir.File("s.reg"),
                 "Windows Registry Editor Version 5.00\n\n"
                 "[HKEY_CURRENT_USER\\Software\\Tessaly\\Settings]\n"
                 "\"OutputType\"=dword:00000009\n"
                 "\"DoMirror\"=dword:00000001\n");
  Result r = Batch(dir, {"--settings", "s.reg", "-o", "out", "in/a.bmp"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Listing(dir.File("out")), (std::vector<std::string>{"a.png"}));

  // -t given later wins; --set works on the same names.
  r = Batch(dir, {"--set", "OutputType=0", "-o", "out2", "--settings", "s.reg", "in/a.bmp"});
  EXPECT_EQ(Listing(dir.File("out2")), (std::vector<std::string>{"a.bmp"}));

  WriteFileBytes(dir.File("bad.reg"),
                 "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\Software\\Tessaly\\"
                 "Settings]\n\"ImageQuality\"=\"high\"\n");
  r = Batch(dir, {"--settings", "bad.reg", "-o", "out3", "in/a.bmp"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("Invalid data type for 'ImageQuality'"), std::string::npos) << r.err;
  WriteFileBytes(dir.File("damaged.reg"), "Windows Registry Editor Version 5.00\n[K]\nzzz\n");
  r = Batch(dir, {"--settings", "damaged.reg", "-o", "out3", "in/a.bmp"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("damaged.reg:3:"), std::string::npos) << r.err;
  EXPECT_FALSE(Exists(dir.File("out3")));
}

TEST_F(BatchTest, EffectChainOnTheCommandLine) {
  Result r = Batch(dir, {"--effect", "resize:mode=0,width=12,height=8,kernel=lanczos",
                       "--effect", "Rotate:degrees=90", "--effect", "AddText:text=a\\,b\\nc",
                       "-o", "out", "in/a.bmp"});
  EXPECT_EQ(r.status, 0) << r.err;
  Image out;
  ASSERT_TRUE(LoadImageFile(out, dir.File("out/a.bmp").c_str(), ImageFormat::Bmp));
  EXPECT_EQ(out.Width(), 8);  // resized to 12 × 8, then turned
  EXPECT_EQ(out.Height(), 12);
  // Naming Resize again moves it after Rotate: turned 4 × 6, then resized.
  r = Batch(dir, {"--effect", "Resize:width=12,height=8", "--effect", "Rotate", "--effect",
                "Resize", "-o", "out2", "in/a.bmp"});
  ASSERT_TRUE(LoadImageFile(out, dir.File("out2/a.bmp").c_str(), ImageFormat::Bmp));
  EXPECT_EQ(out.Width(), 12);
  EXPECT_EQ(out.Height(), 8);
}

// The sizes of the written files for each resize mode, with and without "only shrink larger
// pictures" (a picture within the target is written at its own size).
TEST_F(BatchTest, ResizeModesOnWrittenFiles) {
  MakeBmp(dir.File("sizes/wide.bmp"), 100, 33, MakeRgbQuad(90, 0, 0));
  MakeBmp(dir.File("sizes/tall.bmp"), 33, 100, MakeRgbQuad(0, 90, 0));
  MakeBmp(dir.File("sizes/small.bmp"), 40, 20, MakeRgbQuad(0, 0, 90));
  MakeBmp(dir.File("sizes/strip.bmp"), 300, 1, MakeRgbQuad(90, 90, 0));
  struct Case {
    const char* input;
    const char* effect;
    int width, height;
  };
  const Case cases[] = {
      {"wide", "mode=fit,width=50,height=50", 50, 17},  // 16.5 rounded
      {"tall", "mode=fit,width=50,height=50", 17, 50},
      {"small", "mode=fit,width=50,height=50", 50, 25},
      {"small", "mode=fit,width=50,height=50,shrinkonly=1", 40, 20},
      {"wide", "mode=3,width=50,height=50,shrinkonly=1", 50, 17},
      {"wide", "mode=percent,width=33,height=33", 33, 11},  // 10.89 rounded
      {"small", "mode=4,width=50,height=200", 20, 40},
      {"small", "mode=percent,width=150,height=150,shrinkonly=1", 40, 20},
      {"small", "mode=percent,width=50,height=150,shrinkonly=1", 20, 30},
      {"small", "mode=both,width=30,height=30,shrinkonly=1", 30, 30},
      {"small", "mode=both,width=50,height=50,shrinkonly=1", 40, 20},
      {"small", "mode=x,width=60,shrinkonly=1", 40, 20},
      {"small", "mode=x,width=20,shrinkonly=1", 20, 10},
      {"small", "mode=y,height=30,shrinkonly=1", 40, 20},
      {"small", "mode=y,height=10,shrinkonly=true", 20, 10},
      {"small", "mode=y,height=30,shrinkonly=0", 60, 30},
      // The side that follows is truncated (0.33 here) but never below one pixel.
      {"strip", "mode=x,width=100", 100, 1},
  };
  int run = 0;
  for (const Case& c : cases) {
    const std::string out = "sized" + std::to_string(run++);
    Result r = Batch(dir, {"--effect", std::string("resize:") + c.effect, "-o", out,
                           std::string("sizes/") + c.input + ".bmp"});
    ASSERT_EQ(r.status, 0) << c.effect << ": " << r.err;
    Image written;
    ASSERT_TRUE(LoadImageFile(written, dir.File(out + "/" + c.input + ".bmp").c_str(),
                              ImageFormat::Bmp));
    EXPECT_EQ(written.Width(), c.width) << c.input << " " << c.effect;
    EXPECT_EQ(written.Height(), c.height) << c.input << " " << c.effect;
  }
}

TEST_F(BatchTest, JoinsAndAnimation) {
  // The output file's extension gives the format; a type given as well is said to be ignored.
  Result r = Batch(dir, {"--join", "horizontal", "-t", "png", "-o", "j/all.bmp", "in/a.bmp",
                         "in/b.BMP"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("tessaly-batch: warning: -t is ignored with --join"), std::string::npos) << r.err;
  Image joined;
  ASSERT_TRUE(LoadImageFile(joined, dir.File("j/all.bmp").c_str(), ImageFormat::Bmp));
  EXPECT_EQ(joined.Width(), 11);
  EXPECT_EQ(joined.Height(), 4);

  r = Batch(dir, {"--join", "vertical", "--per-row", "1", "-o", "j/grid.png", "in/a.bmp",
                "in/b.BMP"});
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(LoadImageFile(joined, dir.File("j/grid.png").c_str(), ImageFormat::Png));
  EXPECT_EQ(joined.Width(), 11);  // columns of one image each
  EXPECT_EQ(joined.Height(), 4);

  r = Batch(dir, {"--join", "gif", "--gif-delay", "25", "--gif-loops", "2", "-o", "j/anim.gif",
                "in/a.bmp", "in/b.BMP", "in/sub/c.bmp"});
  EXPECT_EQ(r.status, 0) << r.err;
  Image frame;
  frame.Settings().frameToRead = 0;
  ASSERT_TRUE(LoadImageFile(frame, dir.File("j/anim.gif").c_str(), ImageFormat::Gif));
  EXPECT_EQ(frame.Settings().frameCount, 3);
  EXPECT_EQ(frame.Settings().delayTime, 25);

  // A bad input is skipped with its reason, as a join skips it, and the exit status says so.
  r = Batch(dir, {"--join", "gif", "-o", "j/skip.gif", "in/a.bmp", "in/missing.bmp"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("tessaly-batch: in/missing.bmp: No such file or directory"),
            std::string::npos)
      << r.err;
  Image kept;
  kept.Settings().frameToRead = 0;
  ASSERT_TRUE(LoadImageFile(kept, dir.File("j/skip.gif").c_str(), ImageFormat::Gif));
  EXPECT_EQ(kept.Settings().frameCount, 1);
}

// A join's or an animation's single output file goes through the same-filename policy before
// any work; here the existing file is one of the run's own inputs.
TEST_F(BatchTest, JoinOutputObeysTheSameFilenamePolicy) {
  const struct {
    std::vector<std::string> args;
    int status;
    bool replaced;            // the existing file holds the joined picture afterwards
    std::string numbered;     // the file a numbered run writes instead, or ""
    std::string message;      // a fragment of standard error
  } cases[] = {
      {{}, 3, false, "", "--when-exists"},
      {{"--when-exists", "prompt"}, 3, false, "", "--when-exists"},
      {{"--when-exists", "skip"}, 0, false, "", "tessaly-batch: in/a."},
      {{"--when-exists", "number"}, 0, false, "in/a-1.bmp", "Finished"},
      {{"--when-exists", "overwrite"}, 0, true, "", "Finished"},
      {{"-y"}, 0, true, "", "Finished"},
  };
  const std::string original = ReadFileBytes(dir.File("in/a.bmp"));
  for (const char* join : {"horizontal", "gif"}) {
    // A GIF animation's output must end in .gif, so it gets a GIF of its own to meet.
    const std::string target = std::string(join) == "gif" ? "in/a.gif" : "in/a.bmp";
    for (const auto& c : cases) {
      WriteFileBytes(dir.File(target), original);
      std::filesystem::remove(dir.File("in/a-1.bmp"));
      std::filesystem::remove(dir.File("in/a-1.gif"));
      std::vector<std::string> args = c.args;
      for (const char* a : {"--join", join, "-o", target.c_str(), "in/a.bmp", "in/b.BMP"})
        args.push_back(a);
      Result r = Batch(dir, args);
      SCOPED_TRACE(std::string(join) + " " + (c.args.empty() ? "" : c.args.back()) + "\n" +
                   r.err);
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(ReadFileBytes(dir.File(target)) != original, c.replaced);
      EXPECT_NE(r.err.find(c.message), std::string::npos);
      if (!c.numbered.empty()) {
        std::string numbered = std::string(join) == "gif" ? "in/a-1.gif" : c.numbered;
        EXPECT_TRUE(Exists(dir.File(numbered)));
      }
      if (!c.replaced && c.numbered.empty()) {
        EXPECT_FALSE(Exists(dir.File("in/a-1.bmp")));
        EXPECT_FALSE(Exists(dir.File("in/a-1.gif")));
      }
    }
    std::filesystem::remove(dir.File("in/a.gif"));
  }
}

// Replacing a file the run reads is never silent; two inputs of one run with one output name
// never replace each other, under any policy: the second is numbered, and the log says so.
TEST_F(BatchTest, ReplacingAnInputOrAnEarlierResultIsLogged) {
  MakeBmp(dir.File("in/sub/a.bmp"), 3, 3, MakeRgbQuad(1, 2, 3));
  const std::string original = ReadFileBytes(dir.File("in/a.bmp"));
  const char* kRenamed =
      "tessaly-batch: in/sub/a.bmp: shares the output name out/a.png with in/a.bmp: written as "
      "out/a-2.png\n";
  const struct {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> written;  // in out/
    const char* warning;               // "" when none is expected
  } cases[] = {
      // Output folder = input folder: a.bmp replaces itself.
      {{"-y", "-o", "in", "in/a.bmp"}, 0, {},
       "tessaly-batch: in/a.bmp: warning: replacing an input of this run"},
      {{"--when-exists", "overwrite", "-o", "in", "in/a.bmp"}, 0, {},
       "tessaly-batch: in/a.bmp: warning: replacing an input of this run"},
      // Two inputs with the same base name.
      {{"-y", "-t", "png", "-o", "out", "in/a.bmp", "in/sub/a.bmp"}, 0, {"a.png", "a-2.png"},
       kRenamed},
      {{"--when-exists", "overwrite", "-j", "1", "-t", "png", "-o", "out", "in/a.bmp",
        "in/sub/a.bmp"},
       0, {"a.png", "a-2.png"}, kRenamed},
      {{"--when-exists", "number", "-t", "png", "-o", "out", "in/a.bmp", "in/sub/a.bmp"}, 0,
       {"a.png", "a-2.png"}, kRenamed},
      {{"--when-exists", "skip", "-t", "png", "-o", "out", "in/a.bmp", "in/sub/a.bmp"}, 0,
       {"a.png", "a-2.png"}, kRenamed},
      {{"-t", "png", "-o", "out", "in/a.bmp", "in/sub/a.bmp"}, 0, {"a.png", "a-2.png"},
       kRenamed},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir.File("out"));
    WriteFileBytes(dir.File("in/a.bmp"), original);
    Result r = Batch(dir, c.args);
    SCOPED_TRACE(c.args.front() + " " + c.args[1] + "\n" + r.err);
    EXPECT_EQ(r.status, c.status);
    std::vector<std::string> written = c.written;
    std::sort(written.begin(), written.end());
    EXPECT_EQ(Listing(dir.File("out")), written);
    EXPECT_NE(r.err.find(c.warning), std::string::npos);
    if (c.warning != kRenamed) {
      EXPECT_EQ(r.err.find("shares the output name"), std::string::npos);
    }
  }
}

TEST_F(BatchTest, TransparencyOnlyWhereItIsCarried) {
  Result r = Batch(dir, {"--transparent", "C80A0A", "-o", "out", "in/a.bmp"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("--transparent is ignored for BMP output (only GIF, ICO, PNG and joins "
                       "carry it)"),
            std::string::npos)
      << r.err;
  // The types that carry it write the colour into the file; the others warn and write none.
  const struct {
    const char* type;
    bool carried;
  } cases[] = {{"gif", true}, {"ico", true}, {"png", true}, {"jpg", false}, {"tga", false},
               {"tif", false}};
  for (const auto& c : cases) {
    std::string folder = std::string("t-") + c.type;
    r = Batch(dir, {"-t", c.type, "--transparent", "C80A0A", "-o", folder, "in/a.bmp"});
    EXPECT_EQ(r.status, 0) << c.type << r.err;
    EXPECT_EQ(r.err.find("--transparent is ignored") == std::string::npos, c.carried)
        << c.type << r.err;
    Image back;
    std::string path = dir.File(folder + "/a." + c.type);
    ASSERT_TRUE(LoadImageFile(back, path.c_str(), FormatFromExtension(path))) << path;
    RGBQUAD t = back.EffectiveTransparentColor();
    EXPECT_EQ(t.rgbRed == 200 && t.rgbGreen == 10 && t.rgbBlue == 10, c.carried) << c.type;
  }
}

// -j N gives the same files, bytes, log and exit status as -j 1: same names from three
// folders, an unreadable file, a save that fails, and an existing output that stops the run
// when there is no terminal to ask.
TEST(BatchJobs, SameResultForEveryJobCount) {
  auto build = [](const ScratchDir& d) {
    MakeBmp(d.File("in/x/p.bmp"), 400, 300, MakeRgbQuad(1, 2, 3));
    MakeBmp(d.File("in/y/p.bmp"), 3, 2, MakeRgbQuad(4, 5, 6));
    WriteFileBytes(d.File("in/y/bad.bmp"), "BM broken");
    MakeBmp(d.File("in/z/p.bmp"), 50, 60, MakeRgbQuad(7, 8, 9));
    MakeBmp(d.File("in/z/q.bmp"), 5, 6, MakeRgbQuad(9, 8, 7));
    for (int i = 0; i < 8; ++i)
      MakeBmp(d.File("in/z/s" + std::to_string(i) + ".bmp"), 20 + 50 * i, 10, MakeRgbQuad(uint8_t(i), 1, 1));
    std::filesystem::create_directories(d.File("out/q.png"));  // the save of q fails
  };
  const std::vector<std::pair<int, std::vector<std::string>>> runs = {
      {1, {"--when-exists", "number", "-t", "png", "-o", "out", "-r", "in"}},
      {1, {"--when-exists", "overwrite", "-t", "png", "-o", "out", "-r", "in"}},
      {1, {"-t", "png", "-o", "out", "-r", "in"}},  // the p files told apart: nothing to ask
      {1, {"-y", "--copy-folder-structure", "-t", "gif", "-o", "out", "-r", "in"}},
  };
  for (const auto& [status, args] : runs) {
    Result first;
    std::map<std::string, std::string> firstFiles;
    for (const char* jobs : {"1", "2", "6"}) {
      ScratchDir d;
      build(d);
      std::vector<std::string> withJobs = {"-j", jobs};
      withJobs.insert(withJobs.end(), args.begin(), args.end());
      Result r = Batch(d, withJobs);
      // Copied folders hold the scratch folder's own path; compare below it.
      std::map<std::string, std::string> relative;
      const std::string root = d.Path().substr(1);
      for (const std::string& f : Listing(d.File("out")))
        relative[f.rfind(root, 0) == 0 ? "@" + f.substr(root.size()) : f] =
            ReadFileBytes(d.File("out/" + f));
      if (std::string(jobs) == "1") {
        first = r;
        firstFiles = relative;
        EXPECT_EQ(r.status, status) << args[0] << "\n" << r.err;
        EXPECT_NE(r.err.find("tessaly-batch: in/y/bad.bmp: "), std::string::npos) << r.err;
      } else {
        EXPECT_EQ(r.status, first.status) << "-j " << jobs << " " << args[0];
        EXPECT_EQ(r.err, first.err) << "-j " << jobs << " " << args[0];
        EXPECT_TRUE(relative == firstFiles) << "-j " << jobs << " " << args[0];
      }
    }
  }
}

// A name with control characters is shown quoted as ls shows it, so it cannot start a forged
// log line or send an escape sequence to the terminal; other names are shown as they are.
TEST_F(BatchTest, ControlCharactersInNamesAreShownEscaped) {
  const struct {
    std::string name, shown;
  } cases[] = {
      {"in/evil\nFinished\n.bmp", "'in/evil'$'\\n''Finished'$'\\n''.bmp'"},
      {"in/\033[31mred.bmp", "'in/'$'\\033''[31mred.bmp'"},
      {"in/it's\t.bmp", "'in/it'\\''s'$'\\t''.bmp'"},
      {"in/plain it's.bmp", "in/plain it's.bmp"},
  };
  for (const auto& c : cases) {
    WriteFileBytes(dir.File(c.name), "BM broken");
    Result r = Batch(dir, {"-q", "-o", "out", c.name});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tessaly-batch: " + c.shown + ": Not a BMP\n") << r.err;
  }
}

// Without a terminal an overwrite question is declined in one line that names the file once.
TEST_F(BatchTest, DeclinedOverwriteNamesTheFileOnce) {
  ASSERT_EQ(Batch(dir, {"-o", "out", "in/a.bmp"}).status, 0);
  Result r = Batch(dir, {"-q", "-o", "out", "in/a.bmp"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err,
            "tessaly-batch: out/a.bmp: already exists and there is no terminal to ask; nothing "
            "is overwritten (--when-exists or -y decides)\n");
}

// The summary counts what the run did; --verbose names each written file on standard output,
// a join each of its inputs; -q leaves neither the summary nor the start and finish lines.
TEST_F(BatchTest, SummaryAndVerboseOutput) {
  ASSERT_EQ(Batch(dir, {"-o", "out", "in/b.BMP"}).status, 0);
  WriteFileBytes(dir.File("in/broken.bmp"), "BM broken");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out, summary;
  } cases[] = {
      {{"--verbose", "--when-exists", "skip", "--transparent", "000000", "-o", "out", "in/a.bmp",
        "in/broken.bmp", "in/b.BMP"},
       1, "in/a.bmp -> out/a.bmp\n", "tessaly-batch: 1 written, 1 failed, 1 skipped, 1 warned\n"},
      {{"--verbose", "--when-exists", "number", "-o", "out", "in/b.BMP", "in/sub/c.bmp"}, 0,
       "in/b.BMP -> out/b-1.bmp\nin/sub/c.bmp -> out/c.bmp\n",
       "tessaly-batch: 2 written, 0 failed, 0 skipped, 0 warned\n"},
      {{"--verbose", "--join", "vertical", "-o", "j/all.png", "in/a.bmp", "in/broken.bmp",
        "in/b.BMP"},
       1, "in/a.bmp -> j/all.png\nin/b.BMP -> j/all.png\n",
       "tessaly-batch: 1 written, 1 failed, 0 skipped, 0 warned\n"},
      {{"--verbose", "--join", "gif", "-o", "j/anim.gif", "in/a.bmp", "in/b.BMP"}, 0,
       "in/a.bmp -> j/anim.gif\nin/b.BMP -> j/anim.gif\n",
       "tessaly-batch: 1 written, 0 failed, 0 skipped, 0 warned\n"},
      {{"-q", "--verbose", "-o", "q", "in/a.bmp", "in/broken.bmp"}, 1, "in/a.bmp -> q/a.bmp\n",
       ""},
  };
  for (const auto& c : cases) {
    Result r = Batch(dir, c.args);
    SCOPED_TRACE(c.args.back() + "\n" + r.err);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    const size_t last = r.err.rfind('\n', r.err.size() - 2);
    EXPECT_EQ(c.summary.empty() ? "" : r.err.substr(last + 1), c.summary);
    if (c.summary.empty()) {
      EXPECT_EQ(r.err, "tessaly-batch: in/broken.bmp: Not a BMP\n");
    }
  }
}

// --verbose gives each name as a shell word (quoted only where a shell would take it apart);
// --print0 gives NUL-ended records INPUT<TAB>OUTPUT with the names as they are.
TEST_F(BatchTest, VerboseShellWordsAndNulRecords) {
  auto Record = [](const std::string& in, const std::string& out) {
    return in + '\t' + out + '\0';
  };
  MakeBmp(dir.File("in/d e.bmp"), 3, 3, MakeRgbQuad(1, 2, 3));
  MakeBmp(dir.File("in/it's.bmp"), 3, 3, MakeRgbQuad(1, 2, 3));
  MakeBmp(dir.File("in/back\\slash.bmp"), 3, 3, MakeRgbQuad(1, 2, 3));
  const std::vector<std::string> inputs = {"in/a.bmp", "in/d e.bmp", "in/it's.bmp",
                                           "in/back\\slash.bmp"};
  const struct {
    std::vector<std::string> options;
    std::string out;
  } cases[] = {
      {{"--verbose"},
       "in/a.bmp -> v/a.bmp\n'in/d e.bmp' -> 'v/d e.bmp'\n'in/it'\\''s.bmp' -> "
       "'v/it'\\''s.bmp'\n'in/back\\slash.bmp' -> 'v/back\\slash.bmp'\n"},
      {{"--print0"},
       Record("in/a.bmp", "v/a.bmp") + Record("in/d e.bmp", "v/d e.bmp") +
           Record("in/it's.bmp", "v/it's.bmp") +
           Record("in/back\\slash.bmp", "v/back\\slash.bmp")},
      {{"--print0", "--dry-run"}, Record("in/a.bmp", "v/a.bmp")},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir.File("v"));
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-q", "-o", "v"});
    const bool dry = c.options.back() == "--dry-run";
    args.insert(args.end(), inputs.begin(), dry ? inputs.begin() + 1 : inputs.end());
    Result r = Batch(dir, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out) << c.options[0];
    EXPECT_EQ(Exists(dir.File("v/d e.bmp")), !dry);
  }
}

// --dry-run prints the lines a real --verbose run prints (numbering against earlier names of
// the same run included) and creates nothing; it asks no question.
TEST_F(BatchTest, DryRunListsWhatARealRunWritesAndWritesNothing) {
  ASSERT_EQ(Batch(dir, {"-o", "out", "in/b.BMP"}).status, 0);
  const std::string before = ReadFileBytes(dir.File("out/b.bmp"));
  const std::vector<std::vector<std::string>> runs = {
      {"--when-exists", "number", "-o", "out", "in/b.BMP", "in/a.bmp", "in/b.BMP"},
      {"-r", "-t", "png", "-o", "fresh/deep", "in"},
      {"--when-exists", "skip", "-o", "out", "in/b.BMP", "in/a.bmp"},
      {"--join", "horizontal", "-o", "j/all.png", "in/a.bmp", "in/b.BMP"},
      {"--join", "gif", "-o", "j/anim.gif", "in/a.bmp", "in/b.BMP"},
  };
  for (const auto& args : runs) {
    const std::vector<std::string> before_listing = Listing(dir.File("out"));
    std::vector<std::string> dry = {"--dry-run"};
    dry.insert(dry.end(), args.begin(), args.end());
    Result d = Batch(dir, dry);
    SCOPED_TRACE(args.back() + "\n" + d.err);
    EXPECT_EQ(d.status, 0);
    EXPECT_FALSE(d.out.empty());
    EXPECT_FALSE(Exists(dir.File("fresh")));
    EXPECT_FALSE(Exists(dir.File("j")));
    EXPECT_EQ(Listing(dir.File("out")), before_listing);

    ScratchDir real;
    ASSERT_EQ(Batch(real, {"-o", "out", dir.File("in/b.BMP")}).status, 0);
    std::filesystem::copy(dir.File("in"), real.File("in"), std::filesystem::copy_options::recursive);
    std::vector<std::string> verbose = {"--verbose"};
    verbose.insert(verbose.end(), args.begin(), args.end());
    Result v = Batch(real, verbose);
    EXPECT_EQ(v.status, 0) << v.err;
    EXPECT_EQ(d.out, v.out);
  }
  // An existing output and no terminal: the dry run stops where the real run would, and says so.
  Result prompt = Batch(dir, {"--dry-run", "-o", "out", "in/b.BMP"});
  EXPECT_EQ(prompt.status, 3) << prompt.err;
  EXPECT_EQ(prompt.out, "");
  EXPECT_NE(prompt.err.find("tessaly-batch: would stop: out/b.bmp exists and there is no "
                            "terminal to ask\n"),
            std::string::npos)
      << prompt.err;
  EXPECT_EQ(ReadFileBytes(dir.File("out/b.bmp")), before);
}

// The formats' full names choose the same output types as their short ones, by -t and by
// --set OutputType alike.
TEST_F(BatchTest, FullFormatNamesAreAccepted) {
  const struct {
    std::vector<std::string> args;
    const char* file;
    int format;
  } cases[] = {{{"-t", "JPEG"}, "jpeg/a.jpg", ImageFormat::Jpg},
               {{"-t", "tiff"}, "tiff/a.tif", ImageFormat::Tif},
               {{"--set", "OutputType=JPEG"}, "setj/a.jpg", ImageFormat::Jpg},
               {{"--set", "OutputType=Tiff"}, "sett/a.tif", ImageFormat::Tif}};
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", std::string(c.file).substr(0, 4), "in/a.bmp"});
    Result r = Batch(dir, args);
    EXPECT_EQ(r.status, 0) << c.args[1] << r.err;
    Image back;
    EXPECT_TRUE(LoadImageFile(back, dir.File(c.file).c_str(), c.format)) << c.args[1];
  }
}

// --suffix goes between the base name and the extension, before any number the policy adds.
TEST_F(BatchTest, SuffixOnEveryOutputName) {
  ASSERT_EQ(Batch(dir, {"--suffix", "-web", "-t", "jpeg", "-o", "out", "in"}).status, 0);
  EXPECT_EQ(Listing(dir.File("out")), (std::vector<std::string>{"a-web.jpg", "b-web.jpg"}));
  Result again = Batch(dir, {"--suffix", "-web", "--when-exists", "number", "--verbose", "-t",
                             "jpeg", "-o", "out", "in/a.bmp"});
  EXPECT_EQ(again.out, "in/a.bmp -> out/a-web-1.jpg\n");

  Result slash = Batch(dir, {"--suffix", "/../x", "-o", "out2", "in/a.bmp"});
  EXPECT_EQ(slash.status, 2);
  EXPECT_NE(slash.err.find("--suffix must not contain '/'"), std::string::npos) << slash.err;
  EXPECT_FALSE(Exists(dir.File("out2")));

  Result joined = Batch(dir, {"--suffix", "-web", "--join", "horizontal", "-o", "j/all.png",
                              "in/a.bmp", "in/b.BMP"});
  EXPECT_EQ(joined.status, 0);
  EXPECT_NE(joined.err.find("--suffix is ignored with --join"), std::string::npos);
  EXPECT_TRUE(Exists(dir.File("j/all.png")));
}
