// The TIFF codec: compressions written by depth and by choice, the photometric rules, pages,
// the strip, tile and RGBA reading paths, orientations, L*a*b*, and every TIFF of the corpus.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "image/image_file.h"
#include "image/codecs/image_tif.h"
#include "tests/support/picture_compare.h"
#include "tests/support/corpus.h"

namespace {

uint8_t* Row(Image& img, int topDownRow) { return img.Pixels() + size_t(img.RowBytes()) * (img.Height() - 1 - topDownRow); }

// A deterministic picture of the given depth; palette images get a colour table of their own.
std::unique_ptr<Image> MakePicture(int w, int h, int bpp, bool grayRamp = false) {
  auto holder = std::make_unique<Image>(w, h, bpp, ImageFormat::Bmp);
  Image& img = *holder;
  if (bpp <= 8) {
    if (grayRamp) {
      img.LoadGrayRamp();
    } else {
      for (int i = 0; i < img.PaletteSize(); ++i)
        img.SetPaletteEntry(i, uint8_t(i * 37), uint8_t(255 - i * 11), uint8_t(i * 5), 0);
    }
  }
  std::memset(img.Pixels(), 0, size_t(img.ImageBytes()));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (bpp == 24) img.WriteColor(x, y, MakeRgbQuad(uint8_t(x * 9 + y), uint8_t(y * 7), uint8_t(x ^ y)), false);
      else img.WriteIndex(x, y, uint8_t((x * 3 + y * 5) % img.PaletteSize()));
    }
  return holder;
}

std::vector<uint8_t> Encode(Image& img, uint32_t option, uint8_t quality = 75) {
  img.SetFormatOption(option, ImageFormat::Tif);
  img.SetQuality(quality);
  MemoryStream out;
  EXPECT_TRUE(out.OpenEmpty());
  EXPECT_TRUE(EncodeImageStream(img, &out, ImageFormat::Tif)) << img.LastError();
  std::vector<uint8_t> bytes(out.Size());
  if (!bytes.empty()) std::memcpy(bytes.data(), out.TakeBuffer(false), bytes.size());
  return bytes;
}

bool Decode(const std::vector<uint8_t>& bytes, Image& img, int frame = 0) {
  MemoryStream in = MakeReadStream(bytes.data(), bytes.size());
  img.Settings().frameToRead = frame;
  return DecodeImageStream(img, &in, ImageFormat::Tif);
}

// Tags of the first directory, read back with the library itself from a file.
struct Tags {
  uint16_t compression = 0, photometric = 0, predictor = 1, samples = 0, bits = 0;
  uint32_t rowsPerStrip = 0;
  std::vector<uint8_t> firstStrip;
};
Tags ReadTags(const std::vector<uint8_t>& bytes) {
  ScratchDir dir;
  const std::string path = dir.File("t.tif");
  WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
  Tags t;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (tif == nullptr) return t;
  TIFFGetField(tif, TIFFTAG_COMPRESSION, &t.compression);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &t.photometric);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PREDICTOR, &t.predictor);
  TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &t.samples);
  TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &t.bits);
  TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &t.rowsPerStrip);
  t.firstStrip.resize(size_t(TIFFStripSize(tif)));
  TIFFReadEncodedStrip(tif, 0, t.firstStrip.data(), tmsize_t(t.firstStrip.size()));
  TIFFClose(tif);
  return t;
}

// Writes a small TIFF with the library directly: 8-bit samples, any layout.
struct RawTiff {
  uint32_t w = 3, h = 2;
  uint16_t samples = 1, bits = 8, photometric = PHOTOMETRIC_MINISBLACK, orientation = 1;
  uint16_t sampleFormat = SAMPLEFORMAT_UINT;
  uint32_t tileW = 0, tileL = 0;  // tiled when set
  std::vector<uint8_t> data;      // top-down rows, contiguous samples, packed
  std::vector<uint16_t> colormap; // 3 × 2^bits entries
  bool declaresRange = false;     // SMinSampleValue and SMaxSampleValue
  double low = 0, high = 0;
};
std::vector<uint8_t> WriteRaw(const RawTiff& r) {
  ScratchDir dir;
  const std::string path = dir.File("r.tif");
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, r.w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, r.h);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, r.samples);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, r.bits);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, r.photometric);
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, r.sampleFormat);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, r.orientation);
  if (r.declaresRange) {
    TIFFSetField(tif, TIFFTAG_SMINSAMPLEVALUE, r.low);
    TIFFSetField(tif, TIFFTAG_SMAXSAMPLEVALUE, r.high);
  }
  if (!r.colormap.empty()) {
    const size_t n = r.colormap.size() / 3;
    TIFFSetField(tif, TIFFTAG_COLORMAP, r.colormap.data(), r.colormap.data() + n, r.colormap.data() + 2 * n);
  }
  const size_t rowBytes = (size_t(r.w) * r.samples * r.bits + 7) / 8;
  if (r.tileW) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, r.tileW);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, r.tileL);
    const size_t bpp = size_t(r.samples) * r.bits / 8;
    std::vector<uint8_t> tile(size_t(TIFFTileSize(tif)));
    for (uint32_t ty = 0; ty < r.h; ty += r.tileL)
      for (uint32_t tx = 0; tx < r.w; tx += r.tileW) {
        std::fill(tile.begin(), tile.end(), 0xEE);  // padding outside the picture
        for (uint32_t y = 0; y < r.tileL && ty + y < r.h; ++y)
          for (uint32_t x = 0; x < r.tileW && tx + x < r.w; ++x)
            std::memcpy(&tile[(size_t(y) * r.tileW + x) * bpp], &r.data[(ty + y) * rowBytes + (tx + x) * bpp], bpp);
        TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0);
      }
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, r.h);
    std::vector<uint8_t> line(rowBytes);
    for (uint32_t y = 0; y < r.h; ++y) {
      std::memcpy(line.data(), &r.data[y * rowBytes], rowBytes);
      TIFFWriteScanline(tif, line.data(), y, 0);
    }
  }
  TIFFClose(tif);
  std::string bytes = ReadFileBytes(path);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Grey level of pixel (x, y) counted from the top.
int GreyAt(const Image& img, int x, int topY) { return img.ReadColor(x, img.Height() - 1 - topY, false).rgbRed; }

}  // namespace

TEST(TifEncode, DefaultCompressionFollowsDepth) {
  struct Case { int bpp; bool gray; uint16_t compression, photometric; bool predictor; };
  const Case cases[] = {
      {1, false, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, false},
      {4, false, COMPRESSION_LZW, PHOTOMETRIC_PALETTE, false},
      {8, false, COMPRESSION_LZW, PHOTOMETRIC_PALETTE, true},
      {8, true, COMPRESSION_LZW, PHOTOMETRIC_MINISBLACK, true},
      {24, false, COMPRESSION_JPEG, PHOTOMETRIC_RGB, false},
  };
  for (const Case& c : cases) {
    auto img_p = MakePicture(37, 21, c.bpp, c.gray);
    Image& img = *img_p;
    const Tags t = ReadTags(Encode(img, 0));
    EXPECT_EQ(t.compression, c.compression) << c.bpp;
    EXPECT_EQ(t.photometric, c.photometric) << c.bpp;
    EXPECT_EQ(t.predictor == PREDICTOR_HORIZONTAL, c.predictor) << c.bpp;
  }
  EXPECT_EQ(TiffCompressionFor(0, 24), COMPRESSION_JPEG);
  EXPECT_EQ(TiffCompressionFor(5, 1), COMPRESSION_LZW);
}

TEST(TifEncode, EveryCompressionRoundTrips) {
  struct Case { uint32_t option; int bpp; bool gray; bool exact; };
  const Case cases[] = {
      {1, 1, false, true},  {2, 1, false, true},  {3, 1, false, true},  {4, 1, false, true},
      {5, 1, false, true},  {1, 4, false, true},  {5, 4, false, true},  {1, 8, false, true},
      {5, 8, false, true},  {5, 8, true, true},   {1, 24, false, true}, {5, 24, false, true},
      {7, 24, false, false}, {7, 8, true, false}, {0, 24, false, false}, {0, 4, true, true},
  };
  for (const Case& c : cases) {
    auto img_p = MakePicture(45, 19, c.bpp, c.gray);
    Image& img = *img_p;
    if (c.bpp == 1) {
      img.SetPaletteEntry(0, 0, 0, 0, 0);
      img.SetPaletteEntry(1, 255, 255, 255, 0);
    }
    const std::vector<uint8_t> bytes = Encode(img, c.option, 90);
    Image back;
    ASSERT_TRUE(Decode(bytes, back)) << c.option << "/" << c.bpp << ": " << back.LastError();
    ASSERT_EQ(back.Width(), 45);
    ASSERT_EQ(back.Height(), 19);
    EXPECT_EQ(back.GetFormatOption(ImageFormat::Tif), c.option == 0 ? uint32_t(TiffCompressionFor(0, c.bpp)) : c.option);
    const std::vector<uint8_t> a = RgbaBytes(img), b = RgbaBytes(back);
    if (c.exact) {
      EXPECT_EQ(a, b) << "option " << c.option << " bpp " << c.bpp;
    } else {
      int worst = 0;
      for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
      EXPECT_LT(worst, 48) << "option " << c.option << " bpp " << c.bpp;
    }
  }
}

TEST(TifEncode, CcittOnColourFailsWithText) {
  auto img_p = MakePicture(8, 8, 24);
    Image& img = *img_p;
  img.SetFormatOption(4, ImageFormat::Tif);
  MemoryStream out;
  ASSERT_TRUE(out.OpenEmpty());
  EXPECT_FALSE(EncodeImageStream(img, &out, ImageFormat::Tif));
  EXPECT_EQ(std::string(img.LastError()).rfind("Error saving TIFF file", 0), 0u) << img.LastError();
}

TEST(TifEncode, BlackFirstBilevelIsWrittenMinIsWhiteInverted) {
  Image img(16, 2, 1, ImageFormat::Bmp);
  img.SetPaletteEntry(0, 0, 0, 0, 0);        // black
  img.SetPaletteEntry(1, 255, 255, 255, 0);  // white
  std::memset(img.Pixels(), 0, size_t(img.ImageBytes()));
  Row(img, 0)[0] = 0xF0;  // top row: 4 white pixels, then black
  const std::vector<uint8_t> before(img.Pixels(), img.Pixels() + img.ImageBytes());
  const Tags t = ReadTags(Encode(img, 1));
  EXPECT_EQ(t.photometric, PHOTOMETRIC_MINISWHITE);
  ASSERT_GE(t.firstStrip.size(), 2u);
  EXPECT_EQ(t.firstStrip[0], 0x0F);  // 0 bits are white in the file
  EXPECT_EQ(t.firstStrip[1], 0xFF);
  // The caller's picture and palette are left as they were.
  EXPECT_EQ(std::vector<uint8_t>(img.Pixels(), img.Pixels() + img.ImageBytes()), before);
  EXPECT_EQ(img.PaletteEntry(0), MakeRgbQuad(0, 0, 0));
  Image back;
  ASSERT_TRUE(Decode(Encode(img, 1), back));
  EXPECT_EQ(RgbaBytes(back), RgbaBytes(img));
}

TEST(TifEncode, JpegStripsAreMultiplesOfEight) {
  for (int h : {1, 7, 9, 100, 333}) {
    auto img_p = MakePicture(517, h, 24);
    Image& img = *img_p;
    const Tags t = ReadTags(Encode(img, 7));
    EXPECT_EQ(t.compression, COMPRESSION_JPEG);
    EXPECT_EQ(t.rowsPerStrip % 8, 0u) << h;
  }
}

TEST(TifEncode, AlphaIsWrittenAsExtraSample) {
  auto img_p = MakePicture(5, 4, 24);
    Image& img = *img_p;
  img.CreateAlpha();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) img.SetAlphaAt(x, y, uint8_t(x * 50 + y));
  const std::vector<uint8_t> bytes = Encode(img, 5);
  EXPECT_EQ(ReadTags(bytes).samples, 4);
  Image back;
  ASSERT_TRUE(Decode(bytes, back));
  ASSERT_TRUE(back.HasAlpha());
  EXPECT_EQ(RgbaBytes(back), RgbaBytes(img));

  auto pal_p = MakePicture(5, 4, 8);
    Image& pal = *pal_p;
  pal.CreateAlpha();
  pal.SetAlphaAt(1, 1, 7);
  const std::vector<uint8_t> pbytes = Encode(pal, 1);
  EXPECT_EQ(ReadTags(pbytes).samples, 2);
  Image pback;
  ASSERT_TRUE(Decode(pbytes, pback));
  ASSERT_TRUE(pback.HasAlpha());
  EXPECT_EQ(pback.AlphaAt(1, 1), 7);
  EXPECT_EQ(RgbaBytes(pback), RgbaBytes(pal));
}

TEST(TifEncode, ResolutionIsKept) {
  auto img_p = MakePicture(4, 4, 8, true);
    Image& img = *img_p;
  img.SetHorizontalDpi(300);
  img.SetVerticalDpi(150);
  Image back;
  ASSERT_TRUE(Decode(Encode(img, 5), back));
  EXPECT_EQ(back.Settings().xDpi, 300);
  EXPECT_EQ(back.Settings().yDpi, 150);
}

// A BMP may store a negative resolution; saved as TIFF it is left out instead of failing the
// save (libtiff refuses a negative resolution tag).
TEST(TifEncode, ResolutionNotAboveZeroIsLeftOut) {
  for (int dpi : {-254, 0}) {
    SCOPED_TRACE(dpi);
    auto img_p = MakePicture(4, 4, 24, false);
    Image& img = *img_p;
    img.Settings().xDpi = dpi;
    img.Settings().yDpi = 72;
    Image back;
    ASSERT_TRUE(Decode(Encode(img, 5), back));
    EXPECT_GT(back.Settings().xDpi, 0);
    EXPECT_EQ(RgbaBytes(back), RgbaBytes(img));
  }
}

TEST(TifEncode, AppendedPagesFormOneFile) {
  MemoryStream out;
  ASSERT_TRUE(out.OpenEmpty());
  // The pictures outlive the writer, which shares their pixels page by page.
  std::vector<std::unique_ptr<Image>> pictures;
  {
    ImageTIF writer;
    for (int page = 0; page < 3; ++page) {
      pictures.push_back(MakePicture(10 + page, 6, page == 1 ? 8 : 24, page == 1));
      Image& img = *pictures.back();
      img.SetFormatOption(5, ImageFormat::Tif);
      writer.MakeGhostOf(img);
      const bool ok = writer.EncodeTo(&out, page < 2);
      writer.FreeBuffers();  // while the shared picture is still alive
      ASSERT_TRUE(ok) << writer.LastError();
    }
  }
  std::vector<uint8_t> bytes(out.Size());
  std::memcpy(bytes.data(), out.TakeBuffer(false), bytes.size());
  for (int page = 0; page < 3; ++page) {
    Image back;
    ASSERT_TRUE(Decode(bytes, back, page)) << back.LastError();
    EXPECT_EQ(back.Settings().frameCount, 3);
    EXPECT_EQ(back.Width(), 10 + page);
    auto expected_p = MakePicture(10 + page, 6, page == 1 ? 8 : 24, page == 1);
    Image& expected = *expected_p;
    EXPECT_EQ(RgbaBytes(back), RgbaBytes(expected)) << page;
  }
  Image missing;
  EXPECT_FALSE(Decode(bytes, missing, 3));
  EXPECT_STREQ(missing.LastError(), "page not present in TIFF file");
  EXPECT_EQ(missing.Settings().frameCount, 3);
}

TEST(TifDecode, AllPagesAreFramesOfTheFirstPagesSize) {
  // Pages of one size read as they are; a page of another size is brought to the first's.
  for (const bool sameSize : {true, false}) {
    SCOPED_TRACE(sameSize);
    MemoryStream out;
    ASSERT_TRUE(out.OpenEmpty());
    std::vector<std::unique_ptr<Image>> pictures;
    {
      ImageTIF writer;
      for (int page = 0; page < 3; ++page) {
        pictures.push_back(MakePicture(sameSize ? 10 : 10 + page, 6, page == 1 ? 8 : 24, page == 1));
        pictures.back()->SetFormatOption(5, ImageFormat::Tif);  // LZW: the pixels kept
        writer.MakeGhostOf(*pictures.back());
        const bool ok = writer.EncodeTo(&out, page < 2);
        writer.FreeBuffers();
        ASSERT_TRUE(ok) << writer.LastError();
      }
    }
    std::vector<uint8_t> bytes(out.Size());
    std::memcpy(bytes.data(), out.TakeBuffer(false), bytes.size());
    Image all;
    all.Settings().readAllFrames = true;
    all.Settings().frameToRead = 2;  // not used when every page is read
    ASSERT_TRUE(Decode(bytes, all, 2)) << all.LastError();
    ASSERT_EQ(all.FrameTotal(), 3);
    EXPECT_EQ(all.Settings().frameCount, 3);
    for (int page = 0; page < 3; ++page) {
      EXPECT_EQ(all.FrameAt(page).Width(), 10);
      EXPECT_EQ(all.FrameAt(page).Height(), 6);
      if (sameSize) {
        EXPECT_EQ(RgbaBytes(all.FrameAt(page)), RgbaBytes(*pictures[size_t(page)]));
      }
    }
    if (sameSize) {
      EXPECT_STREQ(all.Warning(), "");
    } else {
      EXPECT_STREQ(all.Warning(), "TIFF page 2 of 11 × 6 resized to the first page's 10 × 6");
    }
  }
}

TEST(TifDecode, LabEndPoints) {
  uint8_t r, g, b;
  TiffLabToRgb(255, 0, 0, r, g, b);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 254);
  EXPECT_EQ(b, 254);
  TiffLabToRgb(0, 0, 0, r, g, b);
  EXPECT_EQ(r, 8);
  EXPECT_EQ(g, 8);
  EXPECT_EQ(b, 8);

  RawTiff lab;
  lab.w = 2;
  lab.h = 1;
  lab.samples = 3;
  lab.photometric = PHOTOMETRIC_CIELAB;
  lab.data = {255, 0, 0, 0, 0, 0};
  Image img;
  ASSERT_TRUE(Decode(WriteRaw(lab), img)) << img.LastError();
  EXPECT_EQ(img.Bpp(), 24);
  EXPECT_EQ(img.ReadColor(0, 0, false), MakeRgbQuad(255, 254, 254));
  EXPECT_EQ(img.ReadColor(1, 0, false), MakeRgbQuad(8, 8, 8));
}

TEST(TifDecode, GreyLayoutsAndPalettes) {
  // 2-bit min-is-white spreads over 0..255 inverted; 4-bit min-is-black keeps 4 bits; 16-bit
  // keeps the high byte; a 2-bit palette reads its colour map.
  RawTiff two;
  two.w = 4;
  two.h = 1;
  two.bits = 2;
  two.photometric = PHOTOMETRIC_MINISWHITE;
  two.data = {0x1B};  // 0, 1, 2, 3
  Image a;
  ASSERT_TRUE(Decode(WriteRaw(two), a)) << a.LastError();
  EXPECT_EQ(a.Bpp(), 8);
  EXPECT_EQ(GreyAt(a, 0, 0), 255);
  EXPECT_EQ(GreyAt(a, 1, 0), 170);
  EXPECT_EQ(GreyAt(a, 3, 0), 0);

  RawTiff four;
  four.w = 2;
  four.h = 1;
  four.bits = 4;
  four.data = {0x0F};
  Image b;
  ASSERT_TRUE(Decode(WriteRaw(four), b));
  EXPECT_EQ(b.Bpp(), 4);
  EXPECT_EQ(GreyAt(b, 0, 0), 0);
  EXPECT_EQ(GreyAt(b, 1, 0), 255);

  RawTiff wide;
  wide.w = 2;
  wide.h = 1;
  wide.bits = 16;
  wide.data = {0x34, 0x12, 0xFF, 0xAB};  // little-endian file: 0x1234, 0xABFF
  Image c;
  ASSERT_TRUE(Decode(WriteRaw(wide), c));
  EXPECT_EQ(GreyAt(c, 0, 0), 0x12);
  EXPECT_EQ(GreyAt(c, 1, 0), 0xAB);

  RawTiff pal;
  pal.w = 4;
  pal.h = 1;
  pal.bits = 2;
  pal.photometric = PHOTOMETRIC_PALETTE;
  pal.colormap = {0, 65535, 0, 0, /*g*/ 0, 0, 65535, 0, /*b*/ 0, 0, 0, 65535};
  pal.data = {0x1B};
  Image d;
  ASSERT_TRUE(Decode(WriteRaw(pal), d)) << d.LastError();
  EXPECT_EQ(d.ReadColor(1, 0, false), MakeRgbQuad(255, 0, 0));
  EXPECT_EQ(d.ReadColor(2, 0, false), MakeRgbQuad(0, 255, 0));
  EXPECT_EQ(d.ReadColor(3, 0, false), MakeRgbQuad(0, 0, 255));

  RawTiff oddPal = pal;
  oddPal.bits = 12;
  oddPal.colormap.assign(3 * 4096, 0);
  oddPal.data.assign(6, 0);
  Image e;
  EXPECT_FALSE(Decode(WriteRaw(oddPal), e));
  EXPECT_EQ(std::string(e.LastError()).rfind("Unsupported TIFF palette depth", 0), 0u);
}

TEST(TifDecode, SixteenBitPaletteReadsAsTrueColour) {
  // Indices 0, 300, 40000 and 65535 pick their colours from the whole 16-bit colour map.
  RawTiff pal;
  pal.w = 4;
  pal.h = 1;
  pal.bits = 16;
  pal.photometric = PHOTOMETRIC_PALETTE;
  pal.colormap.assign(3 * 65536, 0);
  auto set = [&](int i, uint16_t r, uint16_t g, uint16_t b) {
    pal.colormap[size_t(i)] = r;
    pal.colormap[65536 + size_t(i)] = g;
    pal.colormap[2 * 65536 + size_t(i)] = b;
  };
  set(0, 65535, 0, 0);
  set(300, 0, 65535, 0);
  set(40000, 0, 0, 65535);
  set(65535, 32896, 32896, 32896);
  pal.data = {0, 0, 0x2C, 0x01, 0x40, 0x9C, 0xFF, 0xFF};
  Image image;
  ASSERT_TRUE(Decode(WriteRaw(pal), image)) << image.LastError();
  EXPECT_EQ(image.Bpp(), 24);
  EXPECT_EQ(RgbaBytes(image), (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                                    128, 128, 128, 255}));
}

TEST(TifDecode, SignedSamplesSpanBlackToWhite) {
  // A 16-bit signed ramp from -32768 to 32767: (v + 32768) >> 8.
  ExpectFixtureMatchesPicture("tif/tiff-int16-signed-gray.tif", ImageFormat::Tif);
  RawTiff grey;
  grey.w = 4;
  grey.h = 1;
  grey.bits = 16;
  grey.sampleFormat = SAMPLEFORMAT_INT;
  grey.data = {0x00, 0x80, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0x7F};  // -32768, -1, 0, 32767
  Image image;
  ASSERT_TRUE(Decode(WriteRaw(grey), image)) << image.LastError();
  EXPECT_EQ(std::vector<int>({GreyAt(image, 0, 0), GreyAt(image, 1, 0), GreyAt(image, 2, 0),
                              GreyAt(image, 3, 0)}),
            std::vector<int>({0, 127, 128, 255}));

  // Signed RGB the same way, channel by channel.
  RawTiff rgb = grey;
  rgb.w = 1;
  rgb.samples = 3;
  rgb.photometric = PHOTOMETRIC_RGB;
  rgb.data = {0x00, 0x80, 0x00, 0x00, 0xFF, 0x7F};
  ASSERT_TRUE(Decode(WriteRaw(rgb), image)) << image.LastError();
  EXPECT_EQ(image.ReadColor(0, 0, false), MakeRgbQuad(0, 128, 255));

  // 8-bit signed grey is read as stored.
  RawTiff eight = grey;
  eight.bits = 8;
  eight.data = {0x00, 0x7F, 0x80, 0xFF};
  ASSERT_TRUE(Decode(WriteRaw(eight), image)) << image.LastError();
  EXPECT_EQ(GreyAt(image, 2, 0), 0x80);
}

TEST(TifDecode, FloatingPointGreyNeedsItsDeclaredRange) {
  RawTiff grey;
  grey.w = 4;
  grey.h = 1;
  grey.bits = 32;
  grey.sampleFormat = SAMPLEFORMAT_IEEEFP;
  const float values[4] = {-1.0f, 1.0f, 3.0f, 5.0f};
  grey.data.resize(sizeof values);
  std::memcpy(grey.data.data(), values, sizeof values);
  Image image;
  EXPECT_FALSE(Decode(WriteRaw(grey), image));
  EXPECT_EQ(std::string(image.LastError()).rfind("Unsupported TIFF sample format", 0), 0u);
  // Declared -1 .. 3: the range maps onto black..white, values past it are clipped.
  grey.declaresRange = true;
  grey.low = -1;
  grey.high = 3;
  ASSERT_TRUE(Decode(WriteRaw(grey), image)) << image.LastError();
  EXPECT_EQ(std::vector<int>({GreyAt(image, 0, 0), GreyAt(image, 1, 0), GreyAt(image, 2, 0),
                              GreyAt(image, 3, 0)}),
            std::vector<int>({0, 128, 255, 255}));
}

TEST(TifDecode, TilesAreClippedAtTheEdges) {
  RawTiff t;
  t.w = 37;
  t.h = 21;
  t.tileW = 16;
  t.tileL = 16;
  t.data.resize(size_t(t.w) * t.h);
  for (size_t i = 0; i < t.data.size(); ++i) t.data[i] = uint8_t(i * 7);
  Image img;
  ASSERT_TRUE(Decode(WriteRaw(t), img)) << img.LastError();
  ASSERT_EQ(img.Width(), 37);
  for (uint32_t y = 0; y < t.h; ++y)
    for (uint32_t x = 0; x < t.w; ++x) ASSERT_EQ(GreyAt(img, int(x), int(y)), t.data[y * t.w + x]) << x << "," << y;
}

TEST(TifDecode, EveryOrientationComesOutUpright) {
  // Stored 3 × 2 picture a b c / d e f; the upright forms as TIFF 6.0 defines each value.
  const std::vector<uint8_t> stored = {10, 20, 30, 40, 50, 60};
  const std::map<int, std::vector<std::vector<int>>> upright = {
      {1, {{10, 20, 30}, {40, 50, 60}}}, {2, {{30, 20, 10}, {60, 50, 40}}},
      {3, {{60, 50, 40}, {30, 20, 10}}}, {4, {{40, 50, 60}, {10, 20, 30}}},
      {5, {{10, 40}, {20, 50}, {30, 60}}}, {6, {{40, 10}, {50, 20}, {60, 30}}},
      {7, {{60, 30}, {50, 20}, {40, 10}}}, {8, {{30, 60}, {20, 50}, {10, 40}}},
  };
  for (const auto& [orientation, rows] : upright) {
    for (int samples : {1, 3}) {  // strip path and RGBA path
      RawTiff t;
      t.orientation = uint16_t(orientation);
      t.samples = uint16_t(samples);
      t.photometric = samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB;
      for (uint8_t v : stored)
        for (int k = 0; k < samples; ++k) t.data.push_back(v);
      Image img;
      ASSERT_TRUE(Decode(WriteRaw(t), img)) << img.LastError();
      ASSERT_EQ(img.Height(), int(rows.size())) << orientation;
      ASSERT_EQ(img.Width(), int(rows[0].size())) << orientation;
      for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
          EXPECT_EQ(GreyAt(img, int(x), int(y)), rows[y][x]) << "orientation " << orientation << " samples " << samples;
    }
  }
}

TEST(TifDecode, DimensionsOnlyAndCancel) {
  auto src_p = MakePicture(23, 11, 24);
    Image& src = *src_p;
  const std::vector<uint8_t> bytes = Encode(src, 5);
  Image dims;
  dims.Settings().escape = -1;
  MemoryStream in = MakeReadStream(bytes.data(), bytes.size());
  ImageTIF codec;
  codec.Settings().escape = -1;
  EXPECT_TRUE(codec.DecodeFrom(&in));
  EXPECT_EQ(codec.Width(), 23);
  EXPECT_EQ(codec.Height(), 11);
  EXPECT_FALSE(codec.HasBlock());
  EXPECT_STREQ(codec.LastError(), "output dimensions returned");

  MemoryStream again = MakeReadStream(bytes.data(), bytes.size());
  ImageTIF cancelled;
  cancelled.Settings().escape = 1;
  EXPECT_FALSE(cancelled.DecodeFrom(&again));
  EXPECT_STREQ(cancelled.LastError(), "Cancelled");
}

TEST(TifDecode, DamagedFilesFailWithText) {
  auto src_p = MakePicture(64, 64, 24);
    Image& src = *src_p;
  const std::vector<uint8_t> bytes = Encode(src, 5);
  for (size_t cut : {size_t(0), size_t(4), size_t(8), bytes.size() / 3, bytes.size() - 10}) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(cut));
    Image img;
    EXPECT_FALSE(Decode(part, img)) << cut;
    EXPECT_NE(std::string(img.LastError()), "") << cut;
  }
  std::vector<uint8_t> garbage(300, 0x49);
  Image img;
  EXPECT_FALSE(Decode(garbage, img));
  EXPECT_EQ(std::string(img.LastError()).rfind("Error encountered while opening TIFF file", 0), 0u);
}

namespace {

// Valid corpus files whose reference pixels differ from ours, and why. Where a rule computed
// from the file's raw samples reproduces the reference exactly, the excuse is held to it: ours
// may differ from that picture by at most the bound. Where the reference is not reproduced, ours
// must still equal the rule's picture within the bound (the rule says what ours is), or, with no
// rule, still differ from the reference.
enum class Rule {
  Floor,        // each raw sample v of b bits shown as floor(v × 255 ÷ (2^b − 1))
  CmykRound,    // each channel round((255 − C)(255 − K) ÷ 255) from 8-bit samples
  CmykHigh,     // (255 − C)(255 − K) ÷ 255 truncated, from the high bytes of 16-bit samples
  Inverted,     // min-is-white shown as stored: the reference is our grey inverted
  Float16,      // 32-bit floating point f through 16 bits: floor(round(f × 65535) × 255 ÷ 65535)
  OneColour,    // a picture of one colour: the reference is kOneColourReferences' colour everywhere
  None,         // the reference's rendering is not reproduced here
};
struct Excuse {
  const char* reason;
  Rule rule;
  bool explainsReference;  // the rule's picture hashes to the manifest's
  int bound;               // largest channel difference between ours and the rule's picture
};
const std::map<std::string, Excuse> kTiffExceptions = {
    // CMYK goes through the standard SWOP profile (these files carry none); the reference is the
    // plain formula, which the bounds measure the distance to (a SWOP black is a dark grey).
    {"tiff/derived_quad_cmyk.tif", {"CMYK through the standard CMYK profile; the reference is the rounded formula", Rule::CmykRound, true, 107}},
    {"tiff/derived_quad_cmyk_none.tif", {"CMYK through the standard CMYK profile; the reference is the rounded formula", Rule::CmykRound, true, 107}},
    {"tiff/oiio-libtiffpic_flower-separated-contig-16.tif", {"16-bit CMYK through the standard CMYK profile from the high bytes; the reference's conversion is not reproduced", Rule::CmykHigh, false, 30}},
    {"tiff/oiio-libtiffpic_flower-separated-planar-16.tif", {"16-bit CMYK through the standard CMYK profile from the high bytes", Rule::CmykHigh, false, 30}},
    {"tiff/derived_quad_gray16_deflate.tif", {"wide samples keep their high byte; the reference scales and truncates (off by 1)", Rule::Floor, true, 1}},
    {"tiff/oiio-libtiffpic_flower-minisblack-12.tif", {"wide samples keep their high byte (off by 1)", Rule::Floor, true, 1}},
    {"tiff/oiio-libtiffpic_ladoga.tif", {"wide samples keep their high byte (off by 1)", Rule::Floor, true, 1}},
    {"tiff/pillow_12bit.cropped.tif", {"wide samples keep their high byte (off by 1)", Rule::Floor, true, 1}},
    {"tiff/oiio-libtiffpic_flower-rgb-planar-10.tif", {"wide samples keep their high byte (off by 1)", Rule::Floor, true, 1}},
    {"tiff/imagers_rgb-3c-16b.tiff", {"16-bit RGB rounded by the library's RGBA reading (off by 1)", Rule::Floor, true, 1}},
    {"tiff/oiio-libtiffpic_flower-rgb-planar-16.tif", {"16-bit RGB rounded by the library (off by 1)", Rule::Floor, true, 1}},
    // Their 24-bit samples are 8-bit values repeated, so every scaling gives those values, and
    // ours is exactly that; the reference shows something else.
    {"tiff/oiio-libtiffpic_flower-minisblack-24.tif", {"24-bit samples: ours is every sample's exact 8-bit value", Rule::Floor, false, 0}},
    {"tiff/oiio-libtiffpic_flower-rgb-contig-24.tif", {"24-bit samples: ours is every sample's exact 8-bit value", Rule::Floor, false, 0}},
    {"tiff/imagers_rgb32f_bw.tiff", {"floating point rounded to 8 bits directly; the reference goes through 16 bits (off by 1)", Rule::Float16, true, 1}},
    {"tiff/imagers_ycbcr_lzw_broken.tif", {"YCbCr by the library's conversion with standard coefficients", Rule::None, false, 0}},
    {"tiff/oiio-libtiffpic_dscf0013.tif", {"the reference mis-renders subsampled YCbCr (green stripes); ours shows the photograph", Rule::None, false, 0}},
    {"tiff/pillow_old-style-jpeg-compression-no-samplesperpixel.tif", {"the reference mis-renders this old-style JPEG (green); ours shows the test chart", Rule::None, false, 0}},
    {"tiff/oiio-libtiffpic_off_l16.tif", {"LogL luminance tone-mapped by the library, the reference maps it differently", Rule::None, false, 0}},
    {"tiff/pillow_lab-green.tif", {"L*a*b* by this codec's own formula (blue off by 1)", Rule::OneColour, true, 1}},
    {"tiff/pillow_tiff_gray_2_4_bpp-hopper2I.tif", {"the reference ignores min-is-white below 8 bits; ours is inverted as TIFF defines", Rule::Inverted, true, -1}},
    {"tiff/pillow_tiff_gray_2_4_bpp-hopper2IR.tif", {"the reference ignores min-is-white below 8 bits", Rule::Inverted, true, -1}},
    {"tiff/pillow_tiff_gray_2_4_bpp-hopper4I.tif", {"the reference ignores min-is-white below 8 bits", Rule::Inverted, true, -1}},
};
// The reference's colour (0xRRGGBB) of excused pictures of one colour, found by its hash.
const std::map<std::string, uint32_t> kOneColourReferences = {
    {"tiff/pillow_lab-green.tif", 0x009776},
};

// The raw samples of the first page as the library gives them (no conversion), top row first,
// each sample widened to 32 bits.
struct RawSamples {
  uint32_t width = 0, height = 0;
  uint16_t samples = 1, bits = 1;
  std::vector<uint32_t> values;
};
bool ReadRawSamples(const std::string& path, RawSamples& raw) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (tif == nullptr) return false;
  uint16_t planar = 1;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &raw.width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &raw.height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &raw.samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &raw.bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  raw.values.assign(size_t(raw.width) * raw.height * raw.samples, 0);
  std::vector<uint8_t> line(size_t(TIFFScanlineSize(tif)));
  const int passes = planar == PLANARCONFIG_SEPARATE ? raw.samples : 1;
  const int perPixel = planar == PLANARCONFIG_SEPARATE ? 1 : raw.samples;
  bool ok = true;
  for (int p = 0; p < passes && ok; ++p)
    for (uint32_t y = 0; y < raw.height && ok; ++y) {
      ok = TIFFReadScanline(tif, line.data(), y, uint16_t(p)) >= 0;
      for (uint32_t x = 0; ok && x < raw.width; ++x)
        for (int s = 0; s < perPixel; ++s) {
          const size_t i = size_t(x) * size_t(perPixel) + size_t(s);
          uint32_t v = 0;
          if (raw.bits == 8) {
            v = line[i];
          } else if (raw.bits == 16) {
            uint16_t w;
            std::memcpy(&w, &line[i * 2], 2);  // the library hands over host byte order
            v = w;
          } else if (raw.bits == 32) {
            std::memcpy(&v, &line[i * 4], 4);  // floating point samples keep their bits
          } else if (raw.bits == 24) {
            v = uint32_t(line[i * 3]) | uint32_t(line[i * 3 + 1]) << 8 | uint32_t(line[i * 3 + 2]) << 16;
          } else {
            for (int b = 0; b < raw.bits; ++b) {
              const size_t bit = i * raw.bits + size_t(b);
              v = v << 1 | ((line[bit / 8] >> (7 - bit % 8)) & 1);
            }
          }
          raw.values[(size_t(y) * raw.width + x) * raw.samples + size_t(planar == PLANARCONFIG_SEPARATE ? p : s)] = v;
        }
    }
  TIFFClose(tif);
  return ok;
}

// The picture an excuse's rule gives (RGBA, top row first).
std::vector<uint8_t> RulePicture(const CorpusEntry& e, const Image& ours, Rule rule) {
  std::vector<uint8_t> out;
  if (rule == Rule::OneColour) {
    const uint32_t c = kOneColourReferences.at(e.path);
    for (int i = 0; i < ours.Width() * ours.Height(); ++i)
      out.insert(out.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255});
    return out;
  }
  if (rule == Rule::Inverted) {
    out = RgbaBytes(ours);
    for (size_t i = 0; i < out.size(); ++i)
      if (i % 4 != 3) out[i] = uint8_t(255 - out[i]);
    return out;
  }
  RawSamples raw;
  if (!ReadRawSamples(e.FullPath(), raw)) return out;
  const double top = double((uint64_t(1) << raw.bits) - 1);
  for (size_t p = 0; p < size_t(raw.width) * raw.height; ++p) {
    const uint32_t* v = &raw.values[p * raw.samples];
    uint8_t rgb[3];
    for (int c = 0; c < 3; ++c) {
      const uint32_t sample = v[raw.samples >= 3 ? c : 0];
      if (rule == Rule::Floor) {
        rgb[c] = uint8_t(std::floor(double(sample) * 255 / top));
      } else if (rule == Rule::Float16) {
        float f;
        std::memcpy(&f, &sample, 4);
        const uint32_t q = uint32_t(std::floor(std::clamp(double(f), 0.0, 1.0) * 65535 + 0.5));
        rgb[c] = uint8_t(q * 255 / 65535);
      } else {
        const int shift = rule == Rule::CmykHigh ? 8 : 0;
        const int ink = 255 - int(v[c] >> shift), black = 255 - int(v[3] >> shift);
        rgb[c] = uint8_t(rule == Rule::CmykHigh ? ink * black / 255 : std::lround(ink * black / 255.0));
      }
    }
    out.insert(out.end(), {rgb[0], rgb[1], rgb[2], 255});
  }
  return out;
}

void CheckExcuse(const CorpusEntry& e, const Image& ours, const Excuse& excuse) {
  SCOPED_TRACE(e.path + ": " + excuse.reason);
  const std::vector<uint8_t> got = RgbaBytes(ours);
  EXPECT_NE(Sha256Hex(got), e.sha) << "matches the reference now; drop its excuse";
  if (excuse.rule == Rule::None) return;
  const std::vector<uint8_t> rule = RulePicture(e, ours, excuse.rule);
  ASSERT_FALSE(rule.empty());
  if (excuse.explainsReference) {
    EXPECT_EQ(Sha256Hex(rule), e.sha) << "the rule does not give the reference";
  }
  if (excuse.bound >= 0) {
    EXPECT_LE(MaxChannelDifference(got, rule), excuse.bound);
  }
}

// Valid files this codec refuses, and why.
const std::map<std::string, std::string> kTiffRefused = {
    {"tiff/pillow_10ct_32bit_128.tiff", "floating-point grey (CT values) has no display range; refused"},
};

}  // namespace

TEST(TifCorpus, ValidFilesDecodeToReferencePixels) {
  const auto entries = CorpusEntries("tiff");
  if (entries.empty()) GTEST_SKIP() << "corpus absent";
  int matched = 0;
  for (const CorpusEntry& e : entries) {
    if (!e.Valid()) continue;
    Image img;
    const bool ok = LoadImageFile(img, e.FullPath().c_str(), ImageFormat::Tif);
    if (kTiffRefused.count(e.path)) {
      EXPECT_FALSE(ok) << e.path;
      continue;
    }
    ASSERT_TRUE(ok) << e.path << ": " << img.LastError();
    EXPECT_EQ(std::to_string(img.Width()), e.width) << e.path;
    EXPECT_EQ(std::to_string(img.Height()), e.height) << e.path;
    if (!e.HasReference()) continue;
    if (auto excused = kTiffExceptions.find(e.path); excused != kTiffExceptions.end()) {
      CheckExcuse(e, img, excused->second);
      continue;
    }
    EXPECT_EQ(RgbaSha256(img), e.sha) << e.path;
    ++matched;
  }
  EXPECT_GT(matched, 30);
  // The min-is-white twin decodes to the min-is-black file's reference.
  for (const CorpusEntry& e : entries)
    if (e.path == "tiff/pillow_tiff_gray_2_4_bpp-hopper4.tif") {
      Image img;
      ASSERT_TRUE(LoadImageFile(img, (CorpusDir() + "/tiff/pillow_tiff_gray_2_4_bpp-hopper4I.tif").c_str(), ImageFormat::Tif));
      EXPECT_EQ(RgbaSha256(img), e.sha);
    }
}

TEST(TifCorpus, MalformedFilesFailCleanly) {
  const auto entries = CorpusEntries("tiff");
  if (entries.empty()) GTEST_SKIP() << "corpus absent";
  for (const CorpusEntry& e : entries) {
    if (e.Valid()) continue;
    Image img;
    if (!LoadImageFile(img, e.FullPath().c_str(), ImageFormat::Tif))
      EXPECT_NE(std::string(img.LastError()), "") << e.path;
    else
      EXPECT_TRUE(img.HasBlock()) << e.path;
  }
}

TEST(TifCorpus, EveryPageOfMultiPageFiles) {
  const std::string dir = CorpusDir();
  if (dir.empty()) GTEST_SKIP() << "corpus absent";
  Image first;
  ASSERT_TRUE(LoadImageFile(first, (dir + "/tiff/derived_multipage_3pages.tif").c_str(), ImageFormat::Tif));
  EXPECT_EQ(first.Settings().frameCount, 3);
  const int expectedBpp[] = {24, 8, 1};
  for (int page = 0; page < 3; ++page) {
    Image img;
    img.Settings().frameToRead = page;
    ASSERT_TRUE(LoadImageFile(img, (dir + "/tiff/derived_multipage_3pages.tif").c_str(), ImageFormat::Tif)) << page;
    EXPECT_EQ(img.Bpp(), expectedBpp[page]) << page;
  }
}

TEST(TifEncode, SavesThroughAWriteOnlyFile) {
  // The dispatcher writes to a fresh file opened for writing only; nothing may be read from it.
  ScratchDir dir;
  const std::string path = dir.File("saved.tif");
  for (uint32_t option : {0u, 1u, 5u, 7u}) {
    auto img_p = MakePicture(31, 9, 24);
    Image& img = *img_p;
    img.SetFormatOption(option, ImageFormat::Tif);
    ASSERT_TRUE(SaveImageFile(img, path.c_str(), ImageFormat::Tif)) << option << ": " << img.LastError();
    Image back;
    ASSERT_TRUE(LoadImageFile(back, path.c_str(), ImageFormat::Tif)) << back.LastError();
    EXPECT_EQ(back.Width(), 31);
    EXPECT_EQ(back.Settings().frameCount, 1);
  }
}
