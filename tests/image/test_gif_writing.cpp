// GIF writing: the bytes the encoder writes in each coding, true-colour pictures as tiles, and
// round trips checked by an independent reader and by Pillow when present.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "image/byte_stream.h"
#include "image/codecs/image_gif.h"
#include "image/image.h"
#include "image/image_file.h"
#include "tests/support/corpus.h"
#include "tests/support/gif_streams.h"
#include "tests/support/pillow.h"

namespace {

// ---------------------------------------------------------------------------------------------
// The encoder's bytes

TEST(GifEncode, ScreenPackedByteTableAndCodeSizeFollowTheDepth) {
  struct Case {
    int bpp;
    uint8_t packed;
    size_t tableBytes;
    int codeSize;
  } cases[] = {{1, 0x80, 6, 2}, {4, 0xE3, 48, 4}, {8, 0xE7, 768, 8}};
  for (const Case& c : cases) {
    auto img = MakePaletteImage(9, 7, c.bpp, 0, 3);
    Bytes bytes = EncodeGif(*img, 0);
    ParsedGif g = MustParse(bytes);
    EXPECT_EQ(bytes[10], c.packed) << c.bpp;
    EXPECT_EQ(g.globalTable.size(), c.tableBytes);
    ASSERT_EQ(g.frames.size(), 1u);
    EXPECT_EQ(g.frames[0].codeSize, c.codeSize);
    EXPECT_EQ(g.frames[0].codes.front(), 1 << c.codeSize) << "starts with the clear code";
    EXPECT_EQ(g.frames[0].packed, 0) << "no local table";
    EXPECT_FALSE(g.hasLoop) << "a single image has no loop extension";
    EXPECT_EQ(g.globalTable[0], 250);
    EXPECT_EQ(g.globalTable[1], 10);
    EXPECT_EQ(g.globalTable[2], 20);
  }
}

TEST(GifEncode, GraphicControlCarriesTransparencyDisposalAndClampedDelay) {
  auto img = MakePaletteImage(4, 4, 8, 0, 1);
  img->SetDelayTime(70000);
  ParsedGif g = MustParse(EncodeGif(*img, 0, 2));
  ASSERT_EQ(g.frames.size(), 1u);
  ASSERT_TRUE(g.frames[0].hasGce);
  EXPECT_EQ(g.frames[0].gce[0], 0x08);
  EXPECT_EQ(g.frames[0].gce[1] | (g.frames[0].gce[2] << 8), 65535) << "delay clamped";
  EXPECT_EQ(g.frames[0].gce[3], 0xFF);

  img->SetTransparentIndex(3);
  img->SetDelayTime(-4);
  g = MustParse(EncodeGif(*img, 0, 0));
  EXPECT_EQ(g.frames[0].gce[0], 0x01);
  EXPECT_EQ(g.frames[0].gce[1] | (g.frames[0].gce[2] << 8), 0);
  EXPECT_EQ(g.frames[0].gce[3], 3);
}

TEST(GifEncode, CodeCountsForThousandEqualPixels) {
  auto img = MakePaletteImage(40, 25, 8, 2, 5);
  struct Case {
    int coding;
    size_t codes;
    int blockSize;
  } cases[] = {{0, 47, 254}, {1, 1002, 254}, {2, 47, 255}};
  for (const Case& c : cases) {
    ParsedGif g = MustParse(EncodeGif(*img, c.coding));
    ASSERT_EQ(g.frames.size(), 1u);
    const ParsedFrame& f = g.frames[0];
    EXPECT_EQ(f.codes.size(), c.codes) << "coding " << c.coding;
    EXPECT_EQ(f.codes.front(), 256);
    EXPECT_EQ(f.codes.back(), 257);
    EXPECT_EQ(f.indices, TopDownIndices(*img));
    for (size_t i = 0; i + 1 < f.subBlockSizes.size(); ++i) {
      EXPECT_EQ(f.subBlockSizes[i], c.blockSize) << "coding " << c.coding;
    }
  }
}

TEST(GifEncode, UncompressedClearsAfterEvery3839Codes) {
  auto img = MakePaletteImage(100, 100, 8, 0, 9);
  ParsedGif g = MustParse(EncodeGif(*img, 1));
  ASSERT_EQ(g.frames.size(), 1u);
  const std::vector<int>& codes = g.frames[0].codes;
  std::vector<size_t> clears;
  for (size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] == 256) clears.push_back(i);
  }
  ASSERT_EQ(clears.size(), 3u);  // 10000 pixels: at the start, after 3839 and after 7678
  EXPECT_EQ(clears[1] - clears[0] - 1, 3839u);
  EXPECT_EQ(clears[2] - clears[1] - 1, 3839u);
  EXPECT_EQ(codes.size(), 10000u + 3 + 1);
}

TEST(GifEncode, EveryCodingRoundTripsEveryDepth) {
  const int sizes[][2] = {{1, 1}, {3, 5}, {17, 2}, {100, 37}, {301, 211}};
  for (int bpp : {1, 4, 8}) {
    for (int pattern : {0, 1, 2}) {
      for (const auto& s : sizes) {
        auto img = MakePaletteImage(s[0], s[1], bpp, pattern, uint32_t(bpp * 100 + pattern));
        for (int coding : {0, 1, 2}) {
          SCOPED_TRACE(testing::Message() << "bpp " << bpp << " pattern " << pattern << " size "
                                          << s[0] << "x" << s[1] << " coding " << coding);
          Bytes bytes = EncodeGif(*img, coding);
          ParsedGif g = MustParse(bytes);
          ASSERT_EQ(g.frames.size(), 1u);
          EXPECT_EQ(g.frames[0].indices, TopDownIndices(*img));
          ImageGIF back;
          ASSERT_TRUE(DecodeGif(bytes, back));
          EXPECT_EQ(back.Bpp(), bpp);
          EXPECT_EQ(TopDownIndices(back), TopDownIndices(*img));
          for (int i = 0; i < img->PaletteSize(); ++i) {
            EXPECT_EQ(back.PaletteEntry(i), img->PaletteEntry(i));
          }
        }
      }
    }
  }
}

TEST(GifEncode, LongRunsInRleStayValidAcrossClears) {
  // Runs far longer than the table allows force the run coder through its clear logic.
  for (int bpp : {1, 4, 8}) {
    Image img(1500, 40, bpp, ImageFormat::Gif);
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 1500; ++x) img.WriteIndex(x, y, uint8_t((y / 7 + (x > 700)) & 1));
    }
    ParsedGif g = MustParse(EncodeGif(img, 2));
    ASSERT_EQ(g.frames.size(), 1u);
    EXPECT_EQ(g.frames[0].indices, TopDownIndices(img)) << bpp;
  }
}

TEST(GifEncode, SingleImageWithOffsetGetsAScreenThatHoldsIt) {
  auto img = MakePaletteImage(10, 6, 8, 0, 2);
  img->SetFrameOffset(7, 3);
  Bytes bytes = EncodeGif(*img, 0);
  ParsedGif g = MustParse(bytes);
  EXPECT_EQ(g.width, 17);
  EXPECT_EQ(g.height, 9);
  ASSERT_EQ(g.frames.size(), 1u);
  EXPECT_EQ(g.frames[0].left, 7);
  EXPECT_EQ(g.frames[0].top, 3);
  ImageGIF back;
  ASSERT_TRUE(DecodeGif(bytes, back));
  EXPECT_EQ(back.Width(), 17);
  EXPECT_EQ(IndexAt(back, 7, 3), IndexAt(*img, 0, 0));
  EXPECT_EQ(IndexAt(back, 16, 8), IndexAt(*img, 9, 5));
}

TEST(GifEncode, CommentIsWrittenAndReadBack) {
  auto img = MakePaletteImage(5, 5, 4, 0, 4);
  std::string longText(300, 'x');
  Bytes bytes = EncodeGif(*img, 0, 0, "made here " + longText);
  ParsedGif g = MustParse(bytes);
  EXPECT_EQ(g.comment.size(), 255u);
  EXPECT_EQ(g.comment.substr(0, 10), "made here ");
  ImageGIF back;
  ASSERT_TRUE(DecodeGif(bytes, back));
  EXPECT_EQ(back.Comment(), g.comment);
}

TEST(GifEncode, WriteErrorsFailTheSaveInEveryCoding) {
  auto img = MakePaletteImage(200, 200, 8, 0, 6);
  for (int coding : {0, 1, 2}) {
    for (size_t limit : {size_t(0), size_t(10), size_t(2000), size_t(30000)}) {
      ImageGIF codec;
      codec.MakeGhostOf(*img);
      codec.SetFormatOption(uint32_t(coding), ImageFormat::Gif);
      FailingStream out(limit);
      EXPECT_FALSE(codec.EncodeTo(&out)) << coding << " " << limit;
      EXPECT_STREQ(codec.LastError(), "Write error in GIF file");
    }
  }
}

// ---------------------------------------------------------------------------------------------

TEST(GifTiles, TrueColourIsWrittenAsTilesWithLocalTablesAndReadBack) {
  auto img = MakeTrueColour(40, 32, 11, false);
  Bytes bytes = EncodeGif(*img, 1);  // the option word does not reach the tiles
  ParsedGif g = MustParse(bytes);
  EXPECT_EQ(bytes[10], 0x11);
  EXPECT_TRUE(g.globalTable.empty());
  ASSERT_EQ(g.frames.size(), 9u);  // 3 columns (17, 17, 6) by 3 rows (15, 15, 2)
  const int xs[] = {0, 17, 34}, ws[] = {17, 17, 6}, ys[] = {0, 15, 30}, hs[] = {15, 15, 2};
  for (int i = 0; i < 9; ++i) {
    const ParsedFrame& f = g.frames[size_t(i)];
    EXPECT_EQ(f.left, xs[i % 3]);
    EXPECT_EQ(f.width, ws[i % 3]);
    EXPECT_EQ(f.top, ys[i / 3]);
    EXPECT_EQ(f.height, hs[i / 3]);
    EXPECT_EQ(f.packed, 0x87);
    EXPECT_EQ(f.localTable.size(), 768u);
    EXPECT_EQ(f.codeSize, 8);
  }
  ImageGIF back;
  ASSERT_TRUE(DecodeGif(bytes, back));
  ASSERT_EQ(back.Bpp(), 24);
  EXPECT_EQ(back.Settings().frameCount, 9);
  EXPECT_EQ(RgbaBytes(back), RgbaBytes(*img));
  EXPECT_FALSE(back.IsTransparent());
}

TEST(GifTiles, TilesAreAlwaysLzwAndShareIndicesForEqualColours) {
  auto img = MakeTrueColour(34, 30, 1, true);
  for (int coding : {1, 2}) {
    ParsedGif g = MustParse(EncodeGif(*img, coding));
    ASSERT_EQ(g.frames.size(), 4u);
    // Three colours per tile: LZW codes far fewer than the 255 pixels.
    EXPECT_LT(g.frames[0].codes.size(), 150u);
    std::set<uint8_t> used(g.frames[0].indices.begin(), g.frames[0].indices.end());
    EXPECT_LE(used.size(), 3u);
  }
}

TEST(GifTiles, TransparentColourBecomesIndexZeroOfEveryTile) {
  auto img = MakeTrueColour(20, 20, 1, true);
  img->SetTransparentColor(MakeRgbQuad(0x40, 0x50, 0x60));  // one of the three colours
  img->SetTransparentIndex(0);
  Bytes bytes = EncodeGif(*img, 0);
  ParsedGif g = MustParse(bytes);
  ASSERT_EQ(g.frames.size(), 4u);
  for (const ParsedFrame& f : g.frames) {
    EXPECT_EQ(f.gce[0], 0x01);
    EXPECT_EQ(f.gce[3], 0);
    EXPECT_EQ(f.localTable[0], 0x40);
    EXPECT_EQ(f.localTable[1], 0x50);
    EXPECT_EQ(f.localTable[2], 0x60);
  }
  ImageGIF back;
  ASSERT_TRUE(DecodeGif(bytes, back));
  EXPECT_EQ(back.TransparentIndex(), 0);
  EXPECT_EQ(RgbQuadToU32(back.TransparentColor()) & 0xFFFFFF, 0x405060u);
  EXPECT_EQ(RgbaBytes(back).size(), RgbaBytes(*img).size());
}

// ---------------------------------------------------------------------------------------------
// Pillow as the other decoder, when it is installed.

TEST(GifInterop, PillowReadsTheIndicesWrittenInEveryCoding) {
  const std::string py = PythonWithPillow();
  if (py.empty()) GTEST_SKIP() << "Pillow is not installed";
  ScratchDir dir;
  std::map<std::string, Bytes> expected;
  int n = 0;
  for (int bpp : {1, 4, 8}) {
    for (int pattern : {0, 1, 2}) {
      auto img = MakePaletteImage(123, 45, bpp, pattern, uint32_t(n));
      for (int coding : {0, 1, 2}) {
        std::string name = dir.File("f" + std::to_string(n++) + ".gif");
        Bytes bytes = EncodeGif(*img, coding);
        ASSERT_TRUE(WriteFileBytes(name, std::string(bytes.begin(), bytes.end())));
        expected[name] = TopDownIndices(*img);
      }
    }
  }
  std::string script =
      "import sys\nfrom PIL import Image\nfor n in sys.argv[1:]:\n"
      "  im = Image.open(n)\n  im.load()\n"
      "  print(n, im.mode, bytes(im.getdata()).hex())\n";
  std::string scriptPath = dir.File("read.py");
  ASSERT_TRUE(WriteFileBytes(scriptPath, script));
  std::string cmd = py + " " + scriptPath;
  for (const auto& [name, indices] : expected) cmd += " " + name;
  std::string out = RunCommand(cmd);
  size_t checked = 0;
  size_t pos = 0;
  while (pos < out.size()) {
    size_t eol = out.find('\n', pos);
    std::string line = out.substr(pos, eol - pos);
    pos = eol == std::string::npos ? out.size() : eol + 1;
    char name[1024], mode[16];
    std::vector<char> hex(line.size() + 1);
    if (std::sscanf(line.c_str(), "%1023s %15s %s", name, mode, hex.data()) != 3) continue;
    const Bytes& want = expected[name];
    std::string wantHex;
    char tmp[3];
    for (uint8_t v : want) {
      std::snprintf(tmp, sizeof tmp, "%02x", v);
      wantHex += tmp;
    }
    EXPECT_EQ(std::string(mode), "P") << name;
    EXPECT_EQ(std::string(hex.data()), wantHex) << name;
    ++checked;
  }
  EXPECT_EQ(checked, expected.size()) << out;
}

}  // namespace
