// A folder as a new user might hand over: good pictures of every format beside cut, damaged,
// empty, misnamed and hostile ones. tessaly-batch must log every file that cannot be read as a
// load error and write nothing for it, convert every good file, and never crash or hang.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "convert/input_scan.h"
#include "image/image_file.h"
#include "tests/support/corpus.h"

namespace {

const std::string kBinary = std::string(TESSALY_BINARY_DIR) + "/cli/tessaly-batch";

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string Be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string Le16(uint16_t v) { return {char(v), char(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(uint16_t(v)) + Le16(uint16_t(v >> 16)); }

// Headers that declare 60000 × 60000 pictures over a few hundred bytes of data.
std::vector<std::pair<std::string, std::string>> DeclaredSizeBombs() {
  const std::string data(600, '\x33');
  std::string bmp = "BM" + Le32(14 + 40 + 600) + Le32(0) + Le32(14 + 40) + Le32(40) +
                    Le32(60000) + Le32(60000) + Le16(1) + Le16(24) + Le32(0) + Le32(0) +
                    Le32(2835) + Le32(2835) + Le32(0) + Le32(0) + data;
  std::string tga = std::string("\x00\x00\x03", 3) + std::string(9, '\0') + Le16(60000) +
                    Le16(60000) + std::string("\x08\x00", 2) + data;
  std::string pcx = std::string("\x0A\x05\x01\x08", 4) + Le16(0) + Le16(0) + Le16(59999) +
                    Le16(59999) + Le16(72) + Le16(72) + std::string(48, '\0') +
                    std::string("\x00\x01", 2) + Le16(60000) + Le16(1) + std::string(58, '\0') +
                    data;
  std::string wbmp = std::string("\x00\x00\x83\xD4\x60\x83\xD4\x60", 8) + data;  // 60000 each
  std::string ras = Be32(0x59A66A95u) + Be32(60000) + Be32(60000) + Be32(8) + Be32(0) +
                    Be32(2) + Be32(0) + Be32(0);
  for (int i = 0; i < 200; ++i) ras += "\x80\xFF\x33";
  return {
      {"bomb-raw.bmp", bmp},
      {"bomb-raw.tga", tga},
      {"bomb-rle.pcx", pcx},
      {"bomb.wbmp", wbmp},
      {"bomb.pgm", "P5\n60000 60000\n255\n" + data},
      {"bomb.ppm", "P6\n60000 60000\n255\n" + data},
      {"bomb-rle.ras", ras},
      {"bomb.gif", std::string("GIF89a\xFF\xFF\xFF\xFF\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF"
                               ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                               35)},
  };
}

// The file's extension when the folder walk takes it (the Add Folder list), else the usual one
// of its corpus folder (".pbm", ".j2c", ".cur" and files without one are not on the list).
std::string FolderExtension(const std::string& path, const std::string& folder) {
  std::string ext = std::filesystem::path(path).extension().string();
  for (char& c : ext) c = char(std::tolower((unsigned char)c));
  if (HasImageExtension(std::filesystem::path(path).filename().string())) return ext;
  if (folder == "jpeg") return ".jpg";
  if (folder == "tiff") return ".tif";
  return "." + folder;
}



TEST(HostileFolder, BadFilesAreLoadErrorsAndGoodFilesAreConverted) {
  if (CorpusDir().empty()) GTEST_SKIP() << "corpus not present";
  ScratchDir dir;
  const std::string in = dir.File("in");
  std::filesystem::create_directories(in);
  std::vector<std::string> planned;
  auto add = [&](const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(WriteFileBytes(in + "/" + name, bytes));
    planned.push_back(name);
  };

  // From the smallest few valid files of every corpus folder: the file, and cut, damaged,
  // emptied and misnamed copies of it.
  std::mt19937 rng(20240601);
  std::set<std::string> folders;
  for (const CorpusEntry& e : CorpusEntries()) folders.insert(e.path.substr(0, e.path.find('/')));
  for (const std::string& folder : folders) {
    std::vector<std::pair<uintmax_t, CorpusEntry>> valid;
    for (const CorpusEntry& e : CorpusEntries(folder)) {
      std::error_code ec;
      uintmax_t size = std::filesystem::file_size(e.FullPath(), ec);
      if (e.Valid() && !ec && size > 64) valid.push_back({size, e});
    }
    std::sort(valid.begin(), valid.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t k = 0; k < valid.size() && k < 3; ++k) {
      const CorpusEntry& e = valid[k].second;
      const std::string bytes = ReadFileBytes(e.FullPath());
      const std::string ext = FolderExtension(e.path, folder);
      const std::string stem = folder + "-" + std::to_string(k);
      add(stem + "-good" + ext, bytes);
      add(stem + "-half" + ext, bytes.substr(0, bytes.size() / 2));
      add(stem + "-head" + ext, bytes.substr(0, std::min<size_t>(48, bytes.size() / 4)));
      std::string flipped = bytes;
      for (int f = 0; f < 24; ++f) {
        size_t at = rng() % std::min<size_t>(flipped.size(), 512);
        flipped[at] = char(flipped[at] ^ (1 << (rng() % 8)));
      }
      add(stem + "-flipped" + ext, flipped);
      std::string holed = bytes;
      for (size_t at = holed.size() / 3; at < holed.size() && at < holed.size() / 3 + 256; ++at)
        holed[at] = '\xFF';
      add(stem + "-holed" + ext, holed);
      if (k == 0) {
        add(stem + "-empty" + ext, "");
        std::string noise(2048, '\0');
        for (char& c : noise) c = char(rng());
        add(stem + "-noise" + ext, noise);
        // A good file under another format's name is found by detection.
        add(stem + "-misnamed" + (ext == ".gif" ? std::string(".png") : std::string(".gif")),
            bytes);
      }
    }
  }
  for (const auto& [name, bytes] : DeclaredSizeBombs()) add(name, bytes);

  // What each file gives when read alone decides what the run must do with it.
  std::set<std::string> loadable;
  for (const std::string& name : planned) {
    Image image;
    const std::string path = in + "/" + name;
    if (LoadImageFile(image, path.c_str(), FormatFromExtension(path))) loadable.insert(name);
  }

  std::string cmd = "cd " + Quote(dir.Path()) + " && XDG_CONFIG_HOME=" + Quote(dir.Path()) +
                    " timeout -s KILL 600 " + Quote(kBinary) + " -q -o out in </dev/null " +
                    ">/dev/null 2>" + Quote(dir.File("log"));
  int raw = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(raw)) << "tessaly-batch crashed";
  ASSERT_NE(WEXITSTATUS(raw), 137) << "tessaly-batch hung";
  EXPECT_EQ(WEXITSTATUS(raw), 1) << ReadFileBytes(dir.File("log"));
  const std::string log = ReadFileBytes(dir.File("log"));

  int failed = 0;
  for (const std::string& name : planned) {
    SCOPED_TRACE(name);
    const std::string output =
        dir.File("out/" + std::filesystem::path(name).stem().string() + ".bmp");
    // "tessaly-batch: PATH: reason" (the codec's, or "Load Error" when it gave none); a
    // warning ("PATH: warning: ...", such as the pages a BMP cannot hold) is no error.
    const std::string entry = "tessaly-batch: in/" + name + ": ";
    bool logged = false;
    for (size_t at = log.find(entry); at != std::string::npos; at = log.find(entry, at + 1))
      logged = logged || log.compare(at + entry.size(), 9, "warning: ") != 0;
    if (loadable.count(name)) {
      EXPECT_FALSE(logged);
      Image image;
      EXPECT_TRUE(LoadImageFile(image, output.c_str(), ImageFormat::Bmp)) << "not converted";
    } else {
      ++failed;
      EXPECT_TRUE(logged) << "no load error logged";
      EXPECT_FALSE(std::filesystem::exists(output)) << "written although unreadable";
    }
  }
  // The folder is mostly hostile: most of it must have failed, and the rest converted.
  EXPECT_GT(failed, int(planned.size()) / 2);
  EXPECT_GT(loadable.size(), folders.size()) << "hardly any file was readable";
  std::printf("%zu files: %zu converted, %d load errors\n", planned.size(), loadable.size(),
              failed);
}

}  // namespace
