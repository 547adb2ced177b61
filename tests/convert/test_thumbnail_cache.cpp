// The shared thumbnail cache: names and keys as other desktop programs compute them, entries
// made by another program (Pillow) used as they are, stale entries made again, failures noted.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <filesystem>

#include <string>

#include "convert/md5.h"
#include "convert/thumbnail_cache.h"
#include "image/image.h"
#include "tests/support/corpus.h"
#include "tests/support/pillow.h"

namespace {

TEST(Md5, MatchesTheReferenceVectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890"
       "123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [text, digest] : cases) EXPECT_EQ(Md5Hex(std::string(text)), digest) << text;
}

TEST(ThumbnailNames, UriAndEntryNamesFollowTheDesktopCache) {
  const std::pair<const char*, const char*> uris[] = {
      {"/home/jens/photos/me.png", "file:///home/jens/photos/me.png"},
      {"/tmp/my picture.png", "file:///tmp/my%20picture.png"},
      {"/tmp/caf\xc3\xa9.jpg", "file:///tmp/caf%C3%A9.jpg"},
      {"/tmp/100%#?.png", "file:///tmp/100%25%23%3F.png"},
      {"/tmp/a,b;c=d&e+f(1)~'@!$*:.png", "file:///tmp/a,b;c=d&e+f(1)~'@!$*:.png"},
      {"/tmp/x/../y/./z.png", "file:///tmp/y/z.png"},
  };
  for (const auto& [path, uri] : uris) EXPECT_EQ(FileUri(path), uri) << path;

  setenv("XDG_CACHE_HOME", "/var/cache-test", 1);
  EXPECT_EQ(ThumbnailEntryPath("file:///home/jens/photos/me.png", ThumbnailSize::Normal),
            "/var/cache-test/thumbnails/normal/c6ee772d9e49320e97ec29a7eb5b1697.png");
  EXPECT_EQ(ThumbnailEntryPath("file:///home/jens/photos/me.png", ThumbnailSize::Large),
            "/var/cache-test/thumbnails/large/c6ee772d9e49320e97ec29a7eb5b1697.png");
  EXPECT_EQ(ThumbnailFailurePath("file:///home/jens/photos/me.png"),
            "/var/cache-test/thumbnails/fail/tessaly/c6ee772d9e49320e97ec29a7eb5b1697.png");
  // Unset, or not an absolute path: the cache under the home folder.
  for (bool set : {false, true}) {
    if (set)
      setenv("XDG_CACHE_HOME", "relative/cache", 1);
    else
      unsetenv("XDG_CACHE_HOME");
    setenv("HOME", "/home/jens", 1);
    EXPECT_EQ(ThumbnailCacheRoot(), "/home/jens/.cache/thumbnails");
  }
}

class ThumbnailCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    py_ = PythonWithPillow();
    if (py_.empty()) GTEST_SKIP() << "no Python with Pillow";
    char pattern[] = "/tmp/tessaly-thumbs-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    setenv("XDG_CACHE_HOME", (dir_ + "/cache").c_str(), 1);
  }
  void TearDown() override {
    if (!dir_.empty()) {
      EXPECT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0);
    }
  }
  std::string Python(const std::string& script) {
    return RunCommand(py_ + " -c \"" + script + "\" 2>&1");
  }
  // A 600 × 400 JPEG, left half red and right half blue, with a modification time of `mtime`.
  std::string MakePhoto(const std::string& name, long mtime) {
    const std::string path = dir_ + "/" + name;
    Python("from PIL import Image; im = Image.new('RGB', (600, 400), (255, 0, 0)); "
           "im.paste((0, 0, 255), (300, 0, 600, 400)); im.save('" + path + "', quality=95)");
    struct utimbuf times{mtime, mtime};
    utime(path.c_str(), &times);
    return path;
  }
  // An entry written by Pillow: a w × h picture of one colour with the two keys.
  void PillowEntry(const std::string& entry, const std::string& uri, long mtime, int w, int h) {
    ASSERT_EQ(std::system(("umask 077; mkdir -p \"$(dirname '" + entry + "')\"").c_str()), 0);
    Python("from PIL import Image, PngImagePlugin; m = PngImagePlugin.PngInfo(); "
           "m.add_text('Thumb::URI', '" + uri + "'); m.add_text('Thumb::MTime', '" +
           std::to_string(mtime) + "'); Image.new('RGB', (" + std::to_string(w) + ", " +
           std::to_string(h) + "), (0, 200, 0)).save('" + entry + "', pnginfo=m)");
  }
  // Pillow's reading of an entry: its size and its two keys.
  std::string PillowKeys(const std::string& entry) {
    return Python("from PIL import Image; im = Image.open('" + entry + "'); "
                  "print(im.size, im.text.get('Thumb::URI'), im.text.get('Thumb::MTime'))");
  }

  std::string py_;
  std::string dir_;
};

TEST_F(ThumbnailCacheTest, AnEntryMadeByAnotherProgramIsUsed) {
  const std::string photo = MakePhoto("my photo é.jpg", 1700000000);
  const std::string uri = FileUri(photo);
  PillowEntry(ThumbnailEntryPath(uri, ThumbnailSize::Normal), uri, 1700000000, 12, 8);
  Image thumb;
  const ThumbnailResult r = LoadThumbnail(photo, ThumbnailSize::Normal, thumb);
  EXPECT_EQ(r.outcome, ThumbnailOutcome::FromCache) << r.error;
  ASSERT_EQ(thumb.Width(), 12);
  ASSERT_EQ(thumb.Height(), 8);
  const std::vector<uint8_t> rgba = RgbaBytes(thumb);
  EXPECT_EQ(std::vector<uint8_t>(rgba.begin(), rgba.begin() + 3), (std::vector<uint8_t>{0, 200, 0}));
}

TEST_F(ThumbnailCacheTest, MissingOrStaleEntriesAreMadeWithTheFilesKeys) {
  const std::string photo = MakePhoto("photo.jpg", 1700000100);
  const std::string uri = FileUri(photo);
  // Large has no entry; normal has one from before the file changed.
  PillowEntry(ThumbnailEntryPath(uri, ThumbnailSize::Normal), uri, 1700000000, 12, 8);
  for (ThumbnailSize size : {ThumbnailSize::Normal, ThumbnailSize::Large}) {
    const int side = int(size);
    Image thumb;
    const ThumbnailResult r = LoadThumbnail(photo, size, thumb);
    EXPECT_EQ(r.outcome, ThumbnailOutcome::Made) << r.error;
    EXPECT_EQ(thumb.Width(), side);
    EXPECT_EQ(thumb.Height(), side * 2 / 3);
    const std::string entry = ThumbnailEntryPath(uri, size);
    EXPECT_EQ(PillowKeys(entry), "(" + std::to_string(side) + ", " + std::to_string(side * 2 / 3) +
                                     ") " + uri + " 1700000100\n");
    // The picture itself: red on the left, blue on the right.
    const std::string px = Python("from PIL import Image; im = Image.open('" + entry +
                                  "').convert('RGB'); print(im.getpixel((2, 2)), "
                                  "im.getpixel((" + std::to_string(side - 3) + ", 2)))");
    int r1, g1, b1, r2, g2, b2;
    ASSERT_EQ(std::sscanf(px.c_str(), "(%d, %d, %d) (%d, %d, %d)", &r1, &g1, &b1, &r2, &g2, &b2), 6)
        << px;
    EXPECT_GT(r1, 240);
    EXPECT_LT(b1, 15);
    EXPECT_LT(r2, 15);
    EXPECT_GT(b2, 240);
    struct stat st{};
    ASSERT_EQ(stat(entry.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((dir_ + "/cache/thumbnails").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(std::filesystem::path(entry).parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Now valid: the next look-up reads it.
    Image again;
    EXPECT_EQ(LoadThumbnail(photo, size, again).outcome, ThumbnailOutcome::FromCache);
    EXPECT_EQ(again.Width(), side);
  }
  // No temporary file is left beside the entries.
  EXPECT_EQ(RunCommand("ls '" + dir_ + "/cache/thumbnails/normal' | wc -l"), "1\n");
}

TEST_F(ThumbnailCacheTest, AnUnreadableFileGetsAFailureEntryAndNoThumbnail) {
  const std::string bad = dir_ + "/broken.jpg";
  const std::string junk = "\xff\xd8\xff\xe0 not really a JPEG";
  ASSERT_TRUE(WriteFileBytes(bad, junk));
  const std::string uri = FileUri(bad);
  struct stat st{};
  ASSERT_EQ(stat(bad.c_str(), &st), 0);
  Image thumb;
  const ThumbnailResult r = LoadThumbnail(bad, ThumbnailSize::Normal, thumb);
  EXPECT_EQ(r.outcome, ThumbnailOutcome::Failed);
  EXPECT_NE(r.error.find("broken.jpg"), std::string::npos) << r.error;
  const std::string failure = ThumbnailFailurePath(uri);
  EXPECT_EQ(PillowKeys(failure), "(1, 1) " + uri + " " + std::to_string(st.st_mtime) + "\n");
  EXPECT_NE(stat(ThumbnailEntryPath(uri, ThumbnailSize::Normal).c_str(), &st), 0);
  // Still failed on the next look-up; the file itself is untouched.
  EXPECT_EQ(LoadThumbnail(bad, ThumbnailSize::Normal, thumb).outcome, ThumbnailOutcome::Failed);
  EXPECT_EQ(ReadFileBytes(bad), junk);
  // A file that is not there at all fails with the system's reason and writes nothing new.
  const ThumbnailResult missing = LoadThumbnail(dir_ + "/gone.png", ThumbnailSize::Normal, thumb);
  EXPECT_EQ(missing.outcome, ThumbnailOutcome::Failed);
  EXPECT_NE(missing.error.find("No such file"), std::string::npos) << missing.error;
}

}  // namespace

// An icon's thumbnail comes from its smallest entry that is at least the thumbnail's size (the
// largest where none is), each entry here of its own colour.
TEST_F(ThumbnailCacheTest, AnIconIsThumbnailedFromTheEntryThatFits) {
  const std::string icon = dir_ + "/sizes.ico";
  Python("from PIL import Image; big = Image.new('RGBA', (256, 256), (0, 0, 255, 255)); "
         "big.save('" + icon + "', sizes=[(16, 16), (160, 160), (256, 256)], append_images=["
         "Image.new('RGBA', (16, 16), (255, 0, 0, 255)), "
         "Image.new('RGBA', (160, 160), (0, 255, 0, 255))])");
  const std::pair<ThumbnailSize, std::vector<uint8_t>> cases[] = {
      {ThumbnailSize::Normal, {0, 255, 0}},  // 160 covers 128
      {ThumbnailSize::Large, {0, 0, 255}},   // only 256 covers 256
  };
  for (const auto& [size, colour] : cases) {
    Image thumb;
    const ThumbnailResult r = LoadThumbnail(icon, size, thumb);
    ASSERT_EQ(r.outcome, ThumbnailOutcome::Made) << r.error;
    EXPECT_EQ(thumb.Width(), int(size));
    const std::vector<uint8_t> rgba = RgbaBytes(thumb);
    EXPECT_EQ(std::vector<uint8_t>(rgba.begin(), rgba.begin() + 3), colour) << int(size);
  }
}

// A photograph taken with the camera on its side is thumbnailed upright: stored 600 × 400, red
// on the left, with the orientation tag 6 (turn a quarter clockwise), it shows 400 × 600 with
// red at the top.
TEST_F(ThumbnailCacheTest, APhotographIsThumbnailedUpright) {
  const std::string photo = dir_ + "/turned.jpg";
  Python("from PIL import Image; im = Image.new('RGB', (600, 400), (255, 0, 0)); "
         "im.paste((0, 0, 255), (300, 0, 600, 400)); ex = Image.Exif(); ex[274] = 6; "
         "im.save('" + photo + "', quality=95, exif=ex.tobytes())");
  Image thumb;
  const ThumbnailResult r = LoadThumbnail(photo, ThumbnailSize::Normal, thumb);
  ASSERT_EQ(r.outcome, ThumbnailOutcome::Made) << r.error;
  EXPECT_EQ(thumb.Width(), 85);
  EXPECT_EQ(thumb.Height(), 128);
  const std::vector<uint8_t> rgba = RgbaBytes(thumb);
  const size_t top = (5 * 85 + 40) * 4, bottom = (120 * 85 + 40) * 4;
  EXPECT_GT(rgba[top], 200);
  EXPECT_LT(rgba[top + 2], 60);
  EXPECT_LT(rgba[bottom], 60);
  EXPECT_GT(rgba[bottom + 2], 200);
}
