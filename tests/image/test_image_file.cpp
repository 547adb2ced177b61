// Loading and saving through the dispatcher: format tables, detection, error texts, and saves
// that never leave a partial or clobbered file.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "image/format_table.h"
#include "image/image_file.h"
#include "tests/support/corpus.h"

namespace {

Image SmallPicture() {
  Image image(4, 3, 24, 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) image.WriteColor(x, y, MakeRgbQuad(uint8_t(x * 60), uint8_t(y * 90), 5), false);
  return Image(image, true, true);
}

int FilesIn(const std::string& folder) {
  int n = 0;
  DIR* d = opendir(folder.c_str());
  if (d == nullptr) return -1;
  while (dirent* e = readdir(d))
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++n;
  closedir(d);
  return n;
}

// The format table's contract, written out: a wrong row, a lost name or a changed order fails.
TEST(FormatTables, ExtensionsAndOutputTypes) {
  struct {
    const char* path;
    int id;
  } inputs[] = {{"a.BMP", ImageFormat::Bmp},     {"x/y.jpeg", ImageFormat::Jpg},
                {"p.Jpe", ImageFormat::Jpg},     {"q.emf", ImageFormat::Wmf},
                {"r.j2k", ImageFormat::Jp2},     {"s.jpc", ImageFormat::Jpc},
                {"t.pgm", ImageFormat::Pnm},     {"u.ras", ImageFormat::Ras},
                {"v.tiff", ImageFormat::AutoDetect}, {"w.pgx", ImageFormat::AutoDetect},
                {"noext", ImageFormat::AutoDetect}, {"dir.png/file", ImageFormat::AutoDetect},
                {"z.wbmp", ImageFormat::Wbmp},  {"icon.ICO", ImageFormat::Ico},
                {"b.gif", ImageFormat::Gif},    {"c.jpg", ImageFormat::Jpg},
                {"d.jp2", ImageFormat::Jp2},    {"e.pcx", ImageFormat::Pcx},
                {"f.png", ImageFormat::Png},    {"g.pnm", ImageFormat::Pnm},
                {"h.PPM", ImageFormat::Pnm},    {"i.tga", ImageFormat::Tga},
                {"j.tif", ImageFormat::Tif},    {"k.wmf", ImageFormat::Wmf},
                {"trailing.", ImageFormat::AutoDetect}, {"l.webp", ImageFormat::Webp},
                {"m.HEIC", ImageFormat::Heif},  {"n.heif", ImageFormat::Heif},
                {"o.avif", ImageFormat::Avif},  {"p.heics", ImageFormat::AutoDetect},
                {"q.JXL", ImageFormat::Jxl},    {"r.dng", ImageFormat::Raw},
                {"s.CR2", ImageFormat::Raw},    {"t.pef", ImageFormat::Raw}};
  for (const auto& c : inputs) EXPECT_EQ(FormatFromExtension(c.path), c.id) << c.path;

  // The output type list in its order, each name with its format.
  struct {
    const char* type;
    int id;
  } outputs[] = {{"BMP", 1}, {"GIF", 2}, {"ICO", 5}, {"J2K", 11}, {"JP2", 11}, {"JPC", 12},
                 {"JPE", 3}, {"JPG", 3}, {"PCX", 8}, {"PNG", 4},  {"PNM", 14}, {"PPM", 14},
                 {"RAS", 15}, {"TGA", 7}, {"TIF", 6}, {"WBMP", 9}, {"WEBP", 16},
                 {"HEIC", 17}, {"AVIF", 18}, {"JXL", 19}};
  const std::vector<std::string>& list = OutputTypeList();
  ASSERT_EQ(list.size(), std::size(outputs));
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i], outputs[i].type) << "place " << i;
    EXPECT_EQ(FormatFromOutputType(outputs[i].type), outputs[i].id) << outputs[i].type;
    const FormatRow* row = FindFormat(outputs[i].id);
    ASSERT_NE(row, nullptr) << outputs[i].type;
    EXPECT_TRUE(row->writable && row->encode != nullptr) << outputs[i].type;
  }
  // Any case; the other names of the lookup; unknown names fall back to BMP.
  struct {
    const char* type;
    int id;
  } others[] = {{"gif", 2}, {"Jpeg", 3}, {"pgm", 14}, {"emf", 10}, {"wmf", 10},
                {"heic", 17}, {"avif", 18}, {"tiff", 1}, {"pgx", 1},  {"", 1}};
  for (const auto& c : others) EXPECT_EQ(FormatFromOutputType(c.type), c.id) << c.type;

  // Add Folder's extension list: every extension the folder scan takes, in the order it groups
  // a folder's files by (.tiff and .pgx included, though the lookups above do not map them).
  const std::vector<std::string> folder = {"bmp", "emf", "gif", "ico", "j2k", "jpg", "jpe", "jpeg",
                                           "jp2", "jpc", "pcx", "pgm", "png", "pnm", "ppm", "pgx",
                                           "tga", "ras", "tif", "tiff", "wbmp", "wmf",
                                           "webp", "heic", "heif", "avif", "jfif", "jxl",
                                           "dng", "cr2", "cr3", "nef", "arw", "orf", "rw2",
                                           "raf", "pef"};
  EXPECT_EQ(FolderExtensions(), folder);

  // Detection's order: BMP first, the JPEG 2000 family's own recognition last.
  std::vector<int> detection;
  for (const FormatRow* row : DetectionOrder()) detection.push_back(row->id);
  const std::vector<int> expected = {ImageFormat::Bmp, ImageFormat::Jpg,  ImageFormat::Ico,
                                     ImageFormat::Gif, ImageFormat::Png,  ImageFormat::Tif,
                                     ImageFormat::Tga, ImageFormat::Pcx,  ImageFormat::Wbmp,
                                     ImageFormat::Wmf, ImageFormat::Webp, ImageFormat::Heif,
                                     ImageFormat::Jxl, ImageFormat::AutoDetect};
  EXPECT_EQ(detection, expected);
}

TEST(Loading, WrongExtensionFallsBackToDetection) {
  ScratchDir dir;
  Image image = SmallPicture();
  std::string path = dir.File("really-a-bmp.jpg");
  ASSERT_TRUE(SaveImageFile(image, path.c_str(), ImageFormat::Bmp));
  Image back;
  ASSERT_TRUE(LoadImageFile(back, path.c_str(), FormatFromExtension(path))) << back.LastError();
  EXPECT_EQ(back.Width(), 4);
  EXPECT_EQ(back.Format(), ImageFormat::Bmp);
  EXPECT_EQ(RgbaSha256(back), RgbaSha256(image));
}

TEST(Loading, ErrorTextsFollowTheRequestedFormat) {
  ScratchDir dir;
  std::string junk = dir.File("junk.bmp");
  ASSERT_TRUE(WriteFileBytes(junk, "this is not an image at all, in any format whatever"));
  Image asked;
  EXPECT_FALSE(LoadImageFile(asked, junk.c_str(), ImageFormat::Bmp));
  EXPECT_STREQ(asked.LastError(), "Error reading BMP info");
  Image detected;
  EXPECT_FALSE(LoadImageFile(detected, junk.c_str(), ImageFormat::AutoDetect));
  EXPECT_STREQ(detected.LastError(), "Decode: Unknown or wrong format");
  Image beyond;
  EXPECT_FALSE(LoadImageFile(beyond, junk.c_str(), FormatCount));  // goes straight to detection
  EXPECT_STREQ(beyond.LastError(), "Decode: Unknown or wrong format");

  Image missing;
  missing.SetLastError("before");
  EXPECT_FALSE(LoadImageFile(missing, dir.File("nothing-here.bmp").c_str(), ImageFormat::Bmp));
  EXPECT_STREQ(missing.LastError(), "before");

  uint8_t byte = 0;
  MemoryStream stream(&byte, 1);
  Image unknown;
  EXPECT_FALSE(DecodeImageStream(unknown, &stream, 99));
  EXPECT_STREQ(unknown.LastError(), "Decode: Unknown or wrong format");
}

// Every header read of the format table gives the size a full decode gives: the corpus's valid
// files and the WebP and HEIF fixtures, each read by the row its extension names, and each row
// with a header read among them. A format without one, a damaged file and a path that is no
// regular file (a FIFO would block) give no header.
TEST(Loading, HeaderReadsGiveTheDecodedSize) {
  if (CorpusDir().empty()) GTEST_SKIP() << "no corpus";
  std::vector<std::string> paths;
  for (const CorpusEntry& e : CorpusEntries())
    if (e.Valid()) paths.push_back(e.FullPath());
  const std::string fixtures = std::string(TESSALY_SOURCE_DIR) + "/tests/image/fixtures/";
  for (const char* name : {"webp/lossy.webp", "webp/alpha_lossless.webp", "webp/animated.webp",
                           "heif/quadrants.heic", "heif/alpha.avif", "heif/rotated.avif",
                           "jxl/quadrants.jxl", "raw/quadrants.dng", "raw/preview.dng"})
    paths.push_back(fixtures + name);
  std::set<int> compared;
  for (const std::string& path : paths) {
    const FormatRow* row = FindFormat(FormatFromExtension(path));
    ImageHeader header;
    const bool read = ReadImageHeader(path, 0, header);
    if (row == nullptr || row->readHeader == nullptr) {
      EXPECT_FALSE(read) << path;
      continue;
    }
    Image image;
    // Variants no reader takes, and files of another format under the name (read by another
    // reader), are not compared.
    if (!LoadImageFile(image, path.c_str(), row->id) || FindFormat(image.Format()) == nullptr ||
        FindFormat(image.Format())->decode != row->decode)
      continue;
    ASSERT_TRUE(read) << path;
    EXPECT_EQ(header.width, image.Width()) << path;
    EXPECT_EQ(header.height, image.Height()) << path;
    compared.insert(row->id);
  }
  for (const FormatRow& row : FormatRows())
    EXPECT_TRUE(row.readHeader == nullptr || compared.count(row.id) != 0) << row.key;

  ScratchDir dir;
  ImageHeader header;
  header.width = 7;
  const std::string junk = dir.File("junk.png");
  ASSERT_TRUE(WriteFileBytes(junk, "this is not an image at all, in any format whatever"));
  EXPECT_FALSE(ReadImageHeader(junk, 0, header));
  EXPECT_FALSE(ReadImageHeader(dir.File("missing.png"), 0, header));
  EXPECT_FALSE(ReadImageHeader(dir.Path(), 0, header));
  const std::string fifo = dir.File("pipe.png");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(ReadImageHeader(fifo, 0, header));
  EXPECT_EQ(header.width, 7);  // left as it was
}

// Every encoder of the table refuses an empty image and a missing stream, with the same texts,
// and writes nothing.
TEST(Encoding, EveryEncoderRefusesAnEmptyImageAndNoStream) {
  for (const FormatRow& row : FormatRows()) {
    if (!row.writable || row.encode == nullptr) continue;
    SCOPED_TRACE(row.key);
    MemoryStream out;
    ASSERT_TRUE(out.OpenEmpty());
    Image empty;
    EXPECT_FALSE(EncodeImageStream(empty, &out, row.id));
    EXPECT_STREQ(empty.LastError(), "null image!!!");
    EXPECT_EQ(out.Length(), 0);
    Image image = SmallPicture();
    EXPECT_FALSE(EncodeImageStream(image, nullptr, row.id));
    EXPECT_STREQ(image.LastError(), "null file handler");
  }
}

TEST(Encoding, CommonChecksAndRefusals) {
  MemoryStream out;
  ASSERT_TRUE(out.OpenEmpty());
  Image image = SmallPicture();
  EXPECT_FALSE(EncodeImageStream(image, &out, ImageFormat::Wmf));
  EXPECT_STREQ(image.LastError(), "Save WMF not supported");
  EXPECT_FALSE(EncodeImageStream(image, &out, 42));
  EXPECT_STREQ(image.LastError(), "Encode: Unknown format");
  EXPECT_EQ(out.Length(), 0);
}

TEST(SafeSave, FailedSaveLeavesNothingAndKeepsTheOldFile) {
  ScratchDir dir;
  std::string fresh = dir.File("fresh.wmf");
  Image image = SmallPicture();
  EXPECT_FALSE(SaveImageFile(image, fresh.c_str(), ImageFormat::Wmf));
  EXPECT_EQ(FilesIn(dir.Path()), 0) << "a refused save must not leave a file";

  std::string existing = dir.File("keep.bmp");
  ASSERT_TRUE(WriteFileBytes(existing, "old contents"));
  Image empty;
  EXPECT_FALSE(SaveImageFile(empty, existing.c_str(), ImageFormat::Bmp));
  EXPECT_EQ(ReadFileBytes(existing), "old contents");
  EXPECT_EQ(FilesIn(dir.Path()), 1);
}

TEST(SafeSave, KeepsPermissionsAndWritesThroughLinks) {
  ScratchDir dir;
  std::string target = dir.File("t.bmp");
  ASSERT_TRUE(WriteFileBytes(target, "x"));
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  Image image = SmallPicture();
  ASSERT_TRUE(SaveImageFile(image, target.c_str(), ImageFormat::Bmp));
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_GT(st.st_size, 54);

  std::string link = dir.File("link.bmp");
  ASSERT_EQ(symlink("t.bmp", link.c_str()), 0);
  Image other(2, 2, 24, 0);
  ASSERT_TRUE(SaveImageFile(other, link.c_str(), ImageFormat::Bmp));
  struct stat lst;
  ASSERT_EQ(lstat(link.c_str(), &lst), 0);
  EXPECT_TRUE(S_ISLNK(lst.st_mode));
  Image back;
  ASSERT_TRUE(LoadImageFile(back, target.c_str(), ImageFormat::Bmp));
  EXPECT_EQ(back.Width(), 2);
  EXPECT_EQ(FilesIn(dir.Path()), 2);
}

TEST(SafeSave, DiskFullIsAFailureAndTheTargetSurvives) {
  ScratchDir dir;
  std::string target = dir.File("big.bmp");
  ASSERT_TRUE(WriteFileBytes(target, "previous picture"));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A file size limit stands in for a full disk: writes past it fail with EFBIG.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {100000, 100000};
    setrlimit(RLIMIT_FSIZE, &limit);
    Image image(400, 400, 24, 0);
    bool saved = SaveImageFile(image, target.c_str(), ImageFormat::Bmp);
    _exit(saved ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a save that ran out of space reported success";
  EXPECT_EQ(ReadFileBytes(target), "previous picture");
  EXPECT_EQ(FilesIn(dir.Path()), 1);
}

// A target no user can write, root included: its folder is a file, or its name is longer than
// a file name may be. The save fails and changes nothing.
TEST(SafeSave, ImpossibleTargetsFailAndChangeNothing) {
  ScratchDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.File("file"), "a file"));
  Image image = SmallPicture();
  EXPECT_FALSE(SaveImageFile(image, dir.File("file/x.bmp").c_str(), ImageFormat::Bmp));
  EXPECT_EQ(ReadFileBytes(dir.File("file")), "a file");
  EXPECT_FALSE(
      SaveImageFile(image, dir.File(std::string(252, 'n') + ".bmp").c_str(), ImageFormat::Bmp));
  EXPECT_EQ(FilesIn(dir.Path()), 1);
}

// The longest valid name (255 bytes) is written, although the temporary file's name would be
// longer still.
TEST(SafeSave, LongestFileNameIsWritten) {
  ScratchDir dir;
  const std::string name = std::string(251, 'n') + ".bmp";
  ASSERT_EQ(name.size(), 255u);
  Image image = SmallPicture();
  ASSERT_TRUE(SaveImageFile(image, dir.File(name).c_str(), ImageFormat::Bmp)) << image.LastError();
  Image back;
  ASSERT_TRUE(LoadImageFile(back, dir.File(name).c_str(), ImageFormat::Bmp));
  EXPECT_EQ(back.Width(), 4);
  EXPECT_EQ(FilesIn(dir.Path()), 1);
}

// A folder without write permission. Root writes into any folder whatever its mode, so as root
// the save runs in a child that gives up root's privileges over the files here by entering a
// user namespace of its own, where it is "nobody" and the modes count.
TEST(SafeSave, UnwritableFolderFails) {
  ScratchDir dir;
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  const std::string locked = dir.File("locked"), open = dir.File("open");
  ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
  ASSERT_EQ(mkdir(open.c_str(), 0777), 0);
  ASSERT_EQ(chmod(open.c_str(), 0777), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && unshare(CLONE_NEWUSER) != 0) _exit(3);
    Image image = SmallPicture();
    // The open folder takes the picture: what stops the other save is its folder's mode.
    if (!SaveImageFile(image, (open + "/x.bmp").c_str(), ImageFormat::Bmp)) _exit(2);
    _exit(SaveImageFile(image, (locked + "/x.bmp").c_str(), ImageFormat::Bmp) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 3) {
    std::printf("note: running as root without an unprivileged user namespace: the folder's "
                "mode cannot stop this save, checked only that the other folders stay empty\n");
  } else {
    EXPECT_EQ(WEXITSTATUS(status), 0) << (WEXITSTATUS(status) == 1 ? "saved into a read-only folder"
                                                                   : "the open folder failed");
    EXPECT_EQ(FilesIn(open), 1);
  }
  EXPECT_EQ(FilesIn(locked), 0);
}

}  // namespace

namespace {

TEST(Loading, PreviousTransparencyDoesNotLeakIntoTheNextFile) {
  ScratchDir dir;
  Image picture = SmallPicture();
  std::string path = dir.File("p.bmp");
  ASSERT_TRUE(SaveImageFile(picture, path.c_str(), ImageFormat::Bmp));
  Image reused(1, 1, 8, 0);
  reused.SetTransparentIndex(3);
  reused.SetTransparentColor(MakeRgbQuad(1, 2, 3));
  reused.FreeBuffers();
  ASSERT_TRUE(LoadImageFile(reused, path.c_str(), ImageFormat::Bmp));
  EXPECT_EQ(reused.TransparentIndex(), -1);
  EXPECT_EQ(RgbQuadToU32(reused.TransparentColor()), 0u);
}

}  // namespace
