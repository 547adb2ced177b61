// Metadata blocks: the EXIF block fitted to a written picture (thumbnail dropped, pixel
// dimensions set, orientation rewritten in either byte order), hostile blocks that must neither
// crash nor be written, the ICC colour-space check, JPEG profile chunks out of order or missing,
// and a loaded file's metadata never leaking into the next file read into the same image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "image/codecs/image_jpg.h"
#include "image/image_file.h"
#include "image/image_metadata.h"
#include "tests/support/corpus.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A small EXIF block writer in either byte order.
struct ExifWriter {
  bool bigEndian;
  Bytes out;
  void U16(uint32_t v) {
    if (bigEndian) out.insert(out.end(), {uint8_t(v >> 8), uint8_t(v)});
    else out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)});
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * (bigEndian ? 3 - i : i))));
  }
  void Entry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    U16(tag);
    U16(type);
    U32(count);
    if (type == 3 && count == 1) {
      U16(value);
      U16(0);
    } else {
      U32(value);
    }
  }
};

constexpr uint8_t kThumbnailMark[] = "THUMBNAIL-PICTURE-BYTES";

// Header, IFD0 (Orientation, EXIF pointer) at 8, the EXIF directory (PixelXDimension SHORT,
// PixelYDimension LONG) at 38, IFD1 (thumbnail offset and length) at 68, the thumbnail at 98.
Bytes SampleExif(bool bigEndian, int orientation = 6) {
  ExifWriter w{bigEndian, {}};
  w.out = bigEndian ? Bytes{'M', 'M', 0, 42} : Bytes{'I', 'I', 42, 0};
  w.U32(8);
  w.U16(2);
  w.Entry(274, 3, 1, uint32_t(orientation));
  w.Entry(34665, 4, 1, 38);
  w.U32(68);
  w.U16(2);
  w.Entry(40962, 3, 1, 640);
  w.Entry(40963, 4, 1, 480);
  w.U32(0);
  w.U16(2);
  w.Entry(513, 4, 1, 98);
  w.Entry(514, 4, 1, sizeof kThumbnailMark);
  w.U32(0);
  w.out.insert(w.out.end(), kThumbnailMark, kThumbnailMark + sizeof kThumbnailMark);
  return w.out;
}

uint32_t Read32(const Bytes& b, size_t at, bool bigEndian) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(b[at + size_t(i)]) << (8 * (bigEndian ? 3 - i : i));
  return v;
}

bool Contains(const Bytes& haystack, const uint8_t* needle, size_t size) {
  return std::search(haystack.begin(), haystack.end(), needle, needle + size) != haystack.end();
}

TEST(ExifBlock, FittedToTheWrittenPictureInEitherByteOrder) {
  for (bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "MM" : "II");
    const Bytes exif = SampleExif(bigEndian);
    EXPECT_EQ(ExifOrientationOf(exif), 6);
    const Bytes out = ExifForOutput(exif, 300, 70000);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(ExifOrientationOf(out), 6);
    // The chain ends after the first directory; the thumbnail's bytes are gone.
    EXPECT_EQ(Read32(out, 8 + 2 + 2 * 12, bigEndian), 0u);
    EXPECT_FALSE(Contains(out, kThumbnailMark, sizeof kThumbnailMark - 1));
    EXPECT_LE(out.size(), 68u);
    // Both dimensions as LONG values, the SHORT one too (70000 does not fit a SHORT).
    EXPECT_EQ(Read32(out, 38 + 2 + 8, bigEndian), 300u);
    EXPECT_EQ(Read32(out, 38 + 2 + 12 + 8, bigEndian), 70000u);
    EXPECT_EQ(out[bigEndian ? 38 + 2 + 3 : 38 + 2 + 2], 4);

    Bytes turned = exif;
    ASSERT_TRUE(SetExifOrientation(turned, 1));
    EXPECT_EQ(ExifOrientationOf(turned), 1);
    EXPECT_EQ(turned.size(), exif.size());
  }
  EXPECT_EQ(ExifFromPayload(nullptr, 0), Bytes());
  Bytes prefixed{'E', 'x', 'i', 'f', 0, 0};
  const Bytes exif = SampleExif(true);
  prefixed.insert(prefixed.end(), exif.begin(), exif.end());
  EXPECT_EQ(ExifFromPayload(prefixed.data(), prefixed.size()), exif);
}

TEST(ExifBlock, HostileBlocksAreNotWrittenAndNeverReadPastTheirEnd) {
  const Bytes good = SampleExif(false);
  auto with = [&](size_t at, std::vector<uint8_t> bytes) {
    Bytes b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + long(at));
    return b;
  };
  struct Case {
    const char* name;
    Bytes exif;
    bool writable;  // still a block ExifForOutput gives back
  };
  const std::vector<Case> cases = {
      {"empty", {}, false},
      {"header only", Bytes(good.begin(), good.begin() + 7), false},
      {"bad byte order", with(0, {'I', 'M'}), false},
      {"bad magic", with(2, {43, 0}), false},
      {"first directory past the end", with(4, {0xF0, 0xFF, 0, 0}), false},
      {"entry count past the end", with(8, {0xFF, 0xFF}), false},
      {"cut inside the first directory", Bytes(good.begin(), good.begin() + 20), false},
      {"EXIF pointer past the end", with(8 + 2 + 12 + 8, {0xFF, 0xFF, 0xFF, 0x7F}), true},
      {"thumbnail directory past the end", with(8 + 2 + 24, {0xFF, 0xFF, 0, 0}), true},
      {"thumbnail length past the end", with(68 + 2 + 12 + 8, {0xFF, 0xFF, 0xFF, 0xFF}), true},
      {"orientation of type ASCII", with(8 + 2 + 2, {2, 0}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes out = ExifForOutput(c.exif, 10, 10);
    EXPECT_EQ(!out.empty(), c.writable);
    Bytes edited = c.exif;
    const bool set = SetExifOrientation(edited, 1);
    if (!set) {
      EXPECT_EQ(edited, c.exif);
    }
    ExifTextsOf(c.exif);  // no read past the block (the sanitizer build sees one)
  }
  EXPECT_EQ(ExifOrientationOf(with(8 + 2 + 2, {2, 0})), 0);

  // A thumbnail that claims the bytes of a kept directory leaves them alone.
  Bytes shared = with(68 + 2 + 8, {38, 0, 0, 0});
  const Bytes out = ExifForOutput(shared, 10, 20);
  ASSERT_GE(out.size(), 68u);
  EXPECT_EQ(Read32(out, 38 + 2 + 8, false), 10u);
  EXPECT_EQ(out[38], 2);  // the EXIF directory's entry count
}

TEST(ExifBlock, TextTagsMakeABlockThatReadsBack) {
  const std::vector<ExifText> texts = {{271, "Maker"}, {272, "M1"}, {306, "2024:01:02 03:04:05"}};
  const Bytes exif = ExifFromTexts(texts);
  const std::vector<ExifText> back = ExifTextsOf(exif);
  ASSERT_EQ(back.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(back[i].tag, texts[i].tag);
    EXPECT_EQ(back[i].text, texts[i].text);
  }
  EXPECT_FALSE(ExifForOutput(exif, 5, 5).empty());
  EXPECT_TRUE(ExifFromTexts({}).empty());
}

TEST(ExifBlock, CopiedTiffDirectoriesKeepWhatLiesInsideTheFile) {
  // A file holding one EXIF directory at 8: a DateTimeOriginal inside the file, one whose value
  // lies past its end, a maker's note, an entry of an unknown type.
  ExifWriter w{false, Bytes(8, 0)};
  w.U16(4);
  w.Entry(36867, 2, 20, 62);
  w.Entry(36868, 2, 20, 0x7FFFFFF0);
  w.Entry(37500, 7, 8, 62);
  w.Entry(40000, 99, 1, 0);
  w.U32(0);
  const char date[] = "2024:01:02 03:04:05";
  w.out.insert(w.out.end(), date, date + 20);
  const Bytes file = w.out;
  const TiffReadAt read = [&](uint64_t offset, void* out, size_t size) {
    if (offset > file.size() || size > file.size() - offset) return false;
    std::memcpy(out, file.data() + offset, size);
    return true;
  };
  const Bytes exif = ExifFromTiffFile(false, {{271, "Maker"}}, 8, 0, read);
  ASSERT_FALSE(exif.empty());
  EXPECT_EQ(ExifTextsOf(exif).size(), 1u);
  EXPECT_TRUE(Contains(exif, reinterpret_cast<const uint8_t*>(date), 20));
  const Bytes out = ExifForOutput(exif, 4, 2);
  ASSERT_FALSE(out.empty());
  // The first directory: the text and the EXIF pointer; the EXIF directory: the one date.
  const uint32_t exifAt = Read32(exif, 8 + 2 + 12 + 8, false);
  EXPECT_EQ(exif[8], 2);
  EXPECT_EQ(exif[exifAt], 1);

  // A directory whose count passes the bound, or that is not in the file, gives nothing more.
  EXPECT_TRUE(ExifFromTiffFile(false, {}, 0x7FFFFFF0, 0, read).empty());
  Bytes huge = file;
  huge[8] = 0xFF;
  huge[9] = 0xFF;
  const TiffReadAt readHuge = [&](uint64_t offset, void* out, size_t size) {
    if (offset > huge.size() || size > huge.size() - offset) return false;
    std::memcpy(out, huge.data() + offset, size);
    return true;
  };
  EXPECT_TRUE(ExifFromTiffFile(true, {}, 8, 8, readHuge).empty());
}

TEST(XmpPacket, OrientationRewrittenAsAttributeOrElement) {
  struct Case {
    std::string packet, expected;
    bool changed;
  };
  const std::vector<Case> cases = {
      {"<d tiff:Orientation=\"6\"/>", "<d tiff:Orientation=\"1\"/>", true},
      {"<d tiff:Orientation = '8' x='6'/>", "<d tiff:Orientation = '1' x='6'/>", true},
      {"<tiff:Orientation>3</tiff:Orientation>", "<tiff:Orientation>1</tiff:Orientation>", true},
      {"<d tiff:Orientation=\"10\"/>", "<d tiff:Orientation=\"10\"/>", false},
      {"<d tiff:Orientation=\"9\"/>", "<d tiff:Orientation=\"9\"/>", false},
      {"<d exif:Orientation=\"6\"/>", "<d exif:Orientation=\"6\"/>", false},
      {"tiff:Orientation=\"6", "tiff:Orientation=\"6", false},
      {"tiff:Orientation", "tiff:Orientation", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packet);
    Bytes xmp(c.packet.begin(), c.packet.end());
    EXPECT_EQ(SetXmpOrientation(xmp, 1), c.changed);
    EXPECT_EQ(std::string(xmp.begin(), xmp.end()), c.expected);
  }
}

Bytes Profile(const char space[4], size_t size = 200) {
  Bytes icc(size, 0);
  icc[0] = uint8_t(size >> 24);
  icc[1] = uint8_t(size >> 16);
  icc[2] = uint8_t(size >> 8);
  icc[3] = uint8_t(size);
  std::memcpy(icc.data() + 16, space, 4);
  std::memcpy(icc.data() + 36, "acsp", 4);
  for (size_t i = 128; i < size; ++i) icc[i] = uint8_t(i * 7);
  return icc;
}

TEST(IccProfile, ColourSpaceMustMatchTheWrittenSamples) {
  EXPECT_TRUE(IccProfileFits(Profile("RGB "), false));
  EXPECT_FALSE(IccProfileFits(Profile("RGB "), true));
  EXPECT_TRUE(IccProfileFits(Profile("GRAY"), true));
  EXPECT_FALSE(IccProfileFits(Profile("CMYK"), false));
  Bytes wrongSize = Profile("RGB ");
  wrongSize.pop_back();
  EXPECT_FALSE(IccProfileFits(wrongSize, false));
  EXPECT_FALSE(IccProfileFits(Bytes(100, 0), false));
}

// A JPEG of a 16 × 8 picture carrying `metadata`, written by the codec.
Bytes JpegWith(const ImageMetadataPtr& metadata) {
  Image image(16, 8, 24, ImageFormat::Jpg);
  image.FillBytes(100);
  image.Settings().metadata = metadata;
  ImageJPG codec;
  codec.MakeGhostOf(image);
  MemoryStream out;
  out.OpenEmpty();
  EXPECT_TRUE(codec.EncodeTo(&out)) << codec.LastError();
  const uint8_t* p = out.TakeBuffer(false);
  return Bytes(p, p + out.Size());
}

ImageMetadataPtr DecodedMetadata(const Bytes& jpeg) {
  ImageJPG codec;
  MemoryStream in = MakeReadStream(jpeg.data(), jpeg.size());
  EXPECT_TRUE(codec.DecodeFrom(&in)) << codec.LastError();
  return codec.Settings().metadata;
}

// Start and length of each APP2 segment.
std::vector<std::pair<size_t, size_t>> App2Segments(const Bytes& jpeg) {
  std::vector<std::pair<size_t, size_t>> segments;
  size_t pos = 2;
  while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF && jpeg[pos + 1] != 0xDA) {
    const size_t length = 2 + (size_t(jpeg[pos + 2]) << 8 | jpeg[pos + 3]);
    if (jpeg[pos + 1] == 0xE2) segments.push_back({pos, length});
    pos += length;
  }
  return segments;
}

TEST(JpegMetadata, ProfileChunksInAnyOrderButNoneMissing) {
  const Bytes icc = Profile("RGB ", 150000);  // three segments
  const Bytes xmp = {'<', 'x', '/', '>'};
  const Bytes jpeg = JpegWith(MakeMetadata(SampleExif(true), icc, xmp));
  ImageMetadataPtr back = DecodedMetadata(jpeg);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->icc, icc);
  EXPECT_EQ(back->xmp, xmp);
  EXPECT_EQ(ExifOrientationOf(back->exif), 6);

  const auto segments = App2Segments(jpeg);
  ASSERT_EQ(segments.size(), 3u);
  // The first and last chunk exchanged (all three are whole segments in a row).
  auto part = [&](size_t i) {
    return Bytes(jpeg.begin() + long(segments[i].first),
                 jpeg.begin() + long(segments[i].first + segments[i].second));
  };
  Bytes swapped(jpeg.begin(), jpeg.begin() + long(segments[0].first));
  for (size_t i : {2, 1, 0}) {
    const Bytes p = part(i);
    swapped.insert(swapped.end(), p.begin(), p.end());
  }
  swapped.insert(swapped.end(), jpeg.begin() + long(segments[2].first + segments[2].second),
                 jpeg.end());
  back = DecodedMetadata(swapped);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->icc, icc);

  Bytes missing = jpeg;
  missing.erase(missing.begin() + long(segments[1].first),
                missing.begin() + long(segments[1].first + segments[1].second));
  back = DecodedMetadata(missing);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->icc.empty());
  EXPECT_EQ(back->xmp, xmp);
}

TEST(JpegMetadata, NextFileReadIntoTheSameImageStartsWithout) {
  ScratchDir dir;
  const std::string with = dir.File("with.jpg"), without = dir.File("without.jpg");
  const Bytes a = JpegWith(MakeMetadata(SampleExif(false), {}, {}));
  const Bytes b = JpegWith(nullptr);
  ASSERT_TRUE(WriteFileBytes(with, std::string(a.begin(), a.end())));
  ASSERT_TRUE(WriteFileBytes(without, std::string(b.begin(), b.end())));
  Image image;
  ASSERT_TRUE(LoadImageFile(image, with.c_str(), ImageFormat::Jpg));
  ASSERT_TRUE(image.Settings().metadata);
  ASSERT_TRUE(LoadImageFile(image, without.c_str(), ImageFormat::Jpg));
  EXPECT_FALSE(image.Settings().metadata);
}

}  // namespace

// Every corpus photograph that carries a colour profile saves as PNG, JPEG and TIFF, and a
// 24-bit picture's RGB profile comes back unchanged. The common sRGB profiles are among them:
// libpng reports those while writing ("profile matches sRGB but writing iCCP instead"), which
// must not fail the save.
TEST(IccProfile, CorpusProfilesAreWrittenIntoEachOutput) {
  if (CorpusDir().empty()) GTEST_SKIP() << "no corpus";
  int withProfile = 0;
  for (const char* folder : {"jpeg", "png", "tiff"}) {
    for (const CorpusEntry& e : CorpusEntries(folder)) {
      if (!e.Valid()) continue;
      Image image;
      if (!DecodeFile(e.FullPath(), image, ImageFormat::AutoDetect)) continue;
      const ImageMetadataPtr kept = image.Settings().metadata;
      if (!kept || kept->icc.empty()) continue;
      ++withProfile;
      for (int format : {ImageFormat::Png, ImageFormat::Jpg, ImageFormat::Tif}) {
        SCOPED_TRACE(e.path + " as format " + std::to_string(format));
        Bytes written;
        ASSERT_TRUE(EncodeBytes(image, written, format)) << image.LastError();
        if (image.Bpp() != 24 || !IccProfileFits(kept->icc, false)) continue;
        Image back;
        ASSERT_TRUE(DecodeBytes(written, back, format)) << back.LastError();
        ASSERT_TRUE(back.Settings().metadata);
        EXPECT_TRUE(back.Settings().metadata->icc == kept->icc);
      }
    }
  }
  EXPECT_GT(withProfile, 5);  // the corpus has photographs with profiles: the loop ran
}
