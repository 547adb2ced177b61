// What every damaged file of the corpus gives, read with the format of its extension: the
// codec's own refusal text, or the picture it recovers with the warning its reader gives (none
// where the reader steps over the damage without a word). A damaged file the table does not
// name fails the test, so no outcome goes unstated.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "image/image_file.h"
#include "tests/support/corpus.h"

namespace {

enum class Kind {
  Fails,      // refused; the error text starts with `text`
  Cut,        // a file cut short: its first `rows` rows (at least) are those of `sibling`,
              // and the picture is not the whole of it
  Size,       // read at `width` × `height` (damage the reader steps over, no undamaged twin)
  Elsewhere,  // its picture is checked by the codec's corpus test named in `text`
};
struct Outcome {
  Kind kind;
  const char* text = "";
  const char* sibling = "";
  int rows = 0, width = 0, height = 0;
  const char* warning = "";  // of a file that loads: the reader's words on its damage
};
Outcome Fails(const char* text) { return {Kind::Fails, text}; }
Outcome Cut(const char* sibling, int rows, const char* warning) {
  return {Kind::Cut, "", sibling, rows, 0, 0, warning};
}
Outcome Size(int w, int h, const char* warning = "") {
  return {Kind::Size, "", "", 0, w, h, warning};
}
Outcome Elsewhere(const char* test) { return {Kind::Elsewhere, test}; }

const std::map<std::string, Outcome> kOutcomes = {
    {"bmp/bmpsuite-b_badbitcount.bmp", Fails("Error reading BMP info")},
    {"bmp/bmpsuite-b_badbitssize.bmp", Elsewhere("BmpCorpus.EveryFileDecodesOrFailsCleanly")},
    {"bmp/bmpsuite-b_baddens1.bmp", Elsewhere("BmpCorpus.EveryFileDecodesOrFailsCleanly")},
    {"bmp/bmpsuite-b_badheadersize.bmp", Fails("Error reading BMP info")},
    {"bmp/bmpsuite-b_badrle.bmp", Fails("Error reading BMP data")},
    {"bmp/bmpsuite-b_badrle4.bmp", Fails("Error reading BMP data")},
    {"bmp/bmpsuite-b_badrleter.bmp", Fails("Error reading BMP data")},
    {"bmp/gfxprim-corrupt_4bpp-no-palette.bmp", Fails("Error reading BMP info")},
    {"bmp/gfxprim-corrupt_555-pixeldata-cropped.bmp", Fails("Error reading BMP data")},
    {"bmp/gfxprim-corrupt_8bpp-colorsimportant-negative.bmp", Elsewhere("BmpCorpus.EveryFileDecodesOrFailsCleanly")},
    {"bmp/gfxprim-corrupt_8bpp-no-palette.bmp", Fails("Error reading BMP info")},
    {"bmp/gfxprim-corrupt_bitdepth-large.bmp", Fails("Error reading BMP info")},
    {"bmp/gfxprim-corrupt_bitdepth-zero.bmp", Fails("Error reading BMP info")},
    {"bmp/gfxprim-corrupt_colormasks-missing.bmp", Fails("Error reading BMP info")},
    {"bmp/gfxprim-corrupt_compression-bad-rle4-for-8bpp.bmp", Fails("compression type not supported")},
    {"bmp/gfxprim-corrupt_height-zero.bmp", Fails("Can't allocate memory")},
    {"bmp/gfxprim-corrupt_infoheader-missing.bmp", Fails("Error reading BMP info")},
    {"bmp/gfxprim-corrupt_infoheadersize-small.bmp", Elsewhere("BmpCorpus.EveryFileDecodesOrFailsCleanly")},
    {"bmp/gfxprim-corrupt_infoheadersize-zero.bmp", Fails("Error reading BMP info")},
    {"bmp/gfxprim-corrupt_magicnumber-bad.bmp", Fails("Error reading BMP info")},
    {"bmp/gfxprim-corrupt_offbits-large.bmp", Fails("Error reading BMP data")},
    {"bmp/gfxprim-corrupt_palette-cropped.bmp", Fails("Error reading BMP data")},
    {"bmp/gfxprim-corrupt_rle8-deltaleavesimage.bmp", Elsewhere("BmpCorpus.EveryFileDecodesOrFailsCleanly")},
    {"bmp/gfxprim-corrupt_width-zero.bmp", Fails("Can't allocate memory")},
    {"bmp/gfxprim-questionable_32bpp-0x240.bmp", Fails("Can't allocate memory")},
    {"bmp/imagers_Bad_height.bmp", Fails("Error reading BMP data")},
    {"bmp/imagers_Bad_width.bmp", Fails("Error reading BMP data")},
    {"bmp/malformed_rle8_truncated.bmp", Fails("Error reading BMP data")},
    {"gif/malformed_hopper_truncated.gif", Elsewhere("GifCorpus.EveryFileDecodesToTheReferenceOrFailsCleanly")},
    {"gif/pillow_decompression_bomb_extents.gif", Elsewhere("GifCorpus.EveryFileDecodesToTheReferenceOrFailsCleanly")},
    {"ico/imagers_Bad_smile-incorrect-image-length.ico", Elsewhere("IcoRead.UnderstatedEntrySizeReadsTheBitmapTheFileHolds")},
    {"ico/malformed_hopper_offset_past_eof.ico", Fails("corrupted ICO")},
    {"jp2/malformed_hopper_truncated.jp2", Fails("error: cannot load image data")},
    {"jp2/ojpdata-nonreg_27ac957758a35d00d6765a0c86350d9c.SIGFPE.d25.537.jpc", Fails("error: cannot load image data")},
    {"jp2/ojpdata-nonreg_broken.jpc", Fails("error: cannot load image data")},
    {"jp2/ojpdata-nonreg_gdal_fuzzer_check_comp_dx_dy.jp2", Fails("error: cannot load image data")},
    {"jp2/ojpdata-nonreg_issue390.jp2", Fails("error: cannot load image data")},
    {"jp2/ojpdata-nonreg_issue427-illegal-tile-offset.jp2", Fails("error: cannot load image data")},
    {"jp2/ojpdata-nonreg_issue429.jp2", Fails("error: cannot load image data")},
    {"jp2/ojpdata-nonreg_issue475.jp2", Fails("error: cannot load image data")},
    {"jp2/ojpdata-nonreg_issue476.jp2", Fails("error: cannot load image data")},
    {"jp2/ojpdata-nonreg_issue495.jp2", Fails("error: cannot load image data")},
    {"jp2/ojpdata-nonreg_issue726.j2k", Fails("error: cannot load image data")},
    {"jp2/ojpdata-nonreg_issue774.jp2", Fails("error: cannot load image data")},
    {"jp2/ojpdata-nonreg_issue826.jp2", Fails("error: cannot load image data")},
    // Code streams whose damage the library steps over.
    {"jp2/ojpdata-nonreg_issue979.j2k", Size(32, 32)},
    {"jp2/pillow_crash-4fb027452e6988530aa5dabee76eecacb3b79f8a.j2k", Size(1, 1)},
    {"jp2/pillow_crash-7d4c83eb92150fb8f1653a697703ae06ae7c4998.j2k", Size(1, 32)},
    {"jp2/pillow_crash-d2c93af851d3ab9a19e34503626368b2ecde9c03.j2k", Size(64, 1)},
    {"jp2/pillow_unknown_mode.j2k", Fails("error: cannot load image data")},
    // libjpeg fills what a cut stream lacks and reads past stray bytes.
    {"jpeg/malformed_hopper_truncated.jpg",
     Cut("jpeg/pillow_hopper.jpg", 15, "Premature end of JPEG file")},
    {"jpeg/pillow_hopper_bad_exif.jpg",
     Size(500, 500, "Corrupt JPEG data: 1214 extraneous bytes before marker 0xd0")},
    {"jpeg/pillow_junk_jpeg_header.jpg",
     Size(1024, 768, "Corrupt JPEG data: 5 extraneous bytes before marker 0xdb")},
    {"pcx/malformed_pal8_badsignature.pcx", Fails("bad color map signature")},
    {"pcx/malformed_rgb24_encoding0.pcx", Fails("PCX file has unknown encoding scheme")},
    {"pcx/pillow_ossfuzz-4836216264589312.pcx", Fails("PCX file has unknown encoding scheme")},
    // No reader takes the cut PGX: detection's text is the one left.
    {"pgx/malformed_g8_truncated.pgx", Fails("Decode: Unknown or wrong format")},
    // Cut or damaged image data: the rows decoded before it stay, the rest is black.
    {"png/malformed_hopper_truncated.png", Cut("png/derived_hopper_rgb16.png", 2, "Read Error")},
    {"png/pillow_broken_data_stream.png",
     Cut("png/derived_hopper_rgb16.png", 88, "bad adaptive filter value")},
    {"png/pillow_truncated_image.png", Size(640, 480, "Read Error")},
    {"png/pngsuite_xc1n0g08.png", Fails("Invalid IHDR data")},
    {"png/pngsuite_xd0n2c08.png", Fails("Invalid IHDR data")},
    {"png/pngsuite_xhdn0g08.png", Fails("IHDR: CRC error")},
    {"png/pngsuite_xs1n0g01.png", Fails("Not a PNG file")},
    {"png/pngsuite_xs4n0g01.png", Fails("Not a PNG file")},
    {"pnm/gfxprim-corrupt_incomplete.pgm", Fails("error: cannot load image data")},
    {"pnm/gfxprim-corrupt_short.pbm", Fails("Decode: Unknown or wrong format")},
    {"pnm/imagers_afl-000004.pnm", Fails("error: cannot load image data")},
    {"pnm/imagers_afl-000181.pnm", Fails("error: cannot load image data")},
    {"pnm/imagers_afl-000511.pnm", Fails("error: cannot load image data")},
    {"pnm/malformed_maxval0.pgm", Fails("error: cannot load image data")},
    {"pnm/pillow_negative_size.ppm", Fails("error: cannot load image data")},
    {"ras/malformed_hopper_truncated.ras", Fails("error: cannot load image data")},
    {"tga/imagers_bad-color-map.tga", Fails("bad TGA header")},
    {"tga/imagers_overfull-image.tga", Fails("bad TGA header")},
    {"tga/imagers_slice-copy-length.tga", Fails("corrupted TGA")},
    {"tga/malformed_utc24_truncated.tga", Fails("corrupted TGA")},
    {"tga/malformed_utc24_zerowidth.tga", Fails("bad TGA header")},
    {"tga/pillow_cross_scan_line_truncated.tga", Fails("corrupted TGA")},
    {"tiff/imagers_clusterfuzz-testcase-minimized-fuzzer_script_tiff-5026894169374720.tif",
     Size(162, 150, "JPEGLib: Corrupt JPEG data: premature end of data segment")},
    {"tiff/malformed_quad_ifd_past_eof.tif", Fails("Error encountered while opening TIFF file")},
    {"tiff/pillow_crash-0e16d3bfb83be87356d026d66919deaefca44dac.tif", Fails("Corrupted TIFF file!")},
    {"tiff/pillow_crash-1152ec2d1a1a71395b6f2ce6721c38924d025bf3.tif", Fails("Corrupted TIFF file!")},
    {"tiff/pillow_crash-338516dbd2f0e83caddb8ce256c22db3bd6dc40f.tif", Fails("Corrupted TIFF file!")},
    {"tiff/pillow_crash-63b1dffefc8c075ddc606c0a2f5fdc15ece78863.tif", Fails("Corrupted TIFF file!")},
    // Its orientation 8 turns the 88 × 590 page upright.
    {"tiff/pillow_crash-74d2a78403a5a59db1fb0a2b8735ac068a75f6e3.tif",
     Size(590, 88, "Fax4Decode: Line length mismatch at line 341 of strip 0 (got 89, expected 88)")},
    {"tiff/pillow_oom-225817ca0f8c663be7ab4b9e717b02c661e66834.tif", Fails("Error encountered while opening TIFF file")},
    {"wbmp/malformed_width0.wbmp", Fails("Corrupted WBMP")},
    {"wmf/emf2svg_bad_corrupted_2014-12-02-215338.emf", Fails("corrupted WMF")},
    // Damaged records are skipped; the others draw at the header's bounds.
    {"wmf/emf2svg_bad_corrupted_2014-12-02-215339.emf", Size(4000, 2828)},
    {"wmf/emf2svg_bad_corrupted_2014-12-02-215358.emf", Size(659, 412)},
    {"wmf/emf2svg_bad_corrupted_2014-12-02-215425.emf", Size(54, 36)},
    {"wmf/emf2svg_bad_corrupted_2014-12-13-132605.emf", Size(492, 212)},
    {"wmf/emf2svg_bad_corrupted_2014-12-13-133727.emf", Size(563, 422)},
    {"wmf/emf2svg_bad_corrupted_2016-02-02-210039.emf", Size(563, 422)},
    {"wmf/malformed_ant_badchecksum.wmf", Fails("corrupted WMF")},
};

// How many rows from the top two pictures of one width share.
int SharedTopRows(const Image& a, const Image& b) {
  if (a.Width() != b.Width()) return 0;
  const std::vector<uint8_t> pa = RgbaBytes(a), pb = RgbaBytes(b);
  const size_t row = size_t(a.Width()) * 4, rows = std::min(pa.size(), pb.size()) / row;
  size_t same = 0;
  while (same < rows && std::equal(pa.begin() + long(same * row), pa.begin() + long((same + 1) * row),
                                   pb.begin() + long(same * row)))
    ++same;
  return int(same);
}

TEST(DamagedFiles, EachGivesItsStatedOutcome) {
  const auto entries = CorpusEntries();
  if (entries.empty()) GTEST_SKIP() << "corpus not present";
  int damaged = 0;
  for (const CorpusEntry& e : entries) {
    if (e.Valid()) continue;
    ++damaged;
    SCOPED_TRACE(e.path);
    const auto found = kOutcomes.find(e.path);
    ASSERT_NE(found, kOutcomes.end()) << "a damaged file without a stated outcome";
    const Outcome& want = found->second;
    Image image;
    const bool ok = LoadImageFile(image, e.FullPath().c_str(), FormatFromExtension(e.path));
    switch (want.kind) {
      case Kind::Fails:
        EXPECT_FALSE(ok) << "loaded at " << image.Width() << " x " << image.Height();
        EXPECT_EQ(std::string(image.LastError()).rfind(want.text, 0), 0u) << image.LastError();
        break;
      case Kind::Cut: {
        ASSERT_TRUE(ok) << image.LastError();
        Image whole;
        ASSERT_TRUE(LoadImageFile(whole, (CorpusDir() + "/" + want.sibling).c_str(), FormatFromExtension(want.sibling)));
        ASSERT_EQ(image.Height(), whole.Height());
        const int shared = SharedTopRows(image, whole);
        EXPECT_GE(shared, want.rows) << "rows recovered before the cut";
        EXPECT_LT(shared, whole.Height()) << "a cut file cannot hold the whole picture";
        EXPECT_STREQ(image.Warning(), want.warning);
        break;
      }
      case Kind::Size:
        ASSERT_TRUE(ok) << image.LastError();
        EXPECT_EQ(image.Width(), want.width);
        EXPECT_EQ(image.Height(), want.height);
        EXPECT_STREQ(image.Warning(), want.warning);
        break;
      case Kind::Elsewhere:
        break;
    }
  }
  EXPECT_EQ(size_t(damaged), kOutcomes.size()) << "the table names files the corpus no longer has";
}

}  // namespace
