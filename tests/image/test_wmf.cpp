// Metafile import: sizing of placeable WMF, plain WMF and EMF pictures, the record player's
// drawing checked on small hand-made metafiles, hostile records, and every WMF and EMF of the
// shared corpus.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "image/image_file.h"
#include "image/codecs/image_wmf.h"
#include "image/metafile/metafile_player.h"
#include "platform/text_renderer.h"
#include "tests/support/corpus.h"

namespace {

// cairo's font cache and fontconfig keep state until released; releasing both at the end lets
// the leak checker see only what this program leaks.
class ReleaseFonts : public ::testing::Environment {
 public:
  void TearDown() override {
    cairo_debug_reset_static_data();
    ReleaseTextRendererResources();
  }
};
const auto* const kReleaseFonts = ::testing::AddGlobalTestEnvironment(new ReleaseFonts);

void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}
void PutF(std::vector<uint8_t>& v, float f) {
  uint32_t x;
  std::memcpy(&x, &f, 4);
  Put32(v, x);
}

// A bottom-up 24-bit DIB (information header and rows) of w × h pixels given top row first
// as 0xRRGGBB values.
std::vector<uint8_t> Dib24(int w, int h, const std::vector<uint32_t>& topDown, bool storeTopDown = false) {
  std::vector<uint8_t> d;
  Put32(d, 40);
  Put32(d, uint32_t(w));
  Put32(d, uint32_t(storeTopDown ? -h : h));
  Put16(d, 1);
  Put16(d, 24);
  for (int i = 0; i < 6; ++i) Put32(d, 0);
  int rowBytes = (w * 3 + 3) & ~3;
  for (int r = 0; r < h; ++r) {
    int y = storeTopDown ? r : h - 1 - r;
    for (int x = 0; x < w; ++x) {
      uint32_t c = topDown[size_t(y) * size_t(w) + size_t(x)];
      d.push_back(uint8_t(c));
      d.push_back(uint8_t(c >> 8));
      d.push_back(uint8_t(c >> 16));
    }
    for (int p = w * 3; p < rowBytes; ++p) d.push_back(0);
  }
  return d;
}

// Windows metafile records; parameters as the file stores them (most in reverse order).
struct WmfBuilder {
  std::vector<uint8_t> records;
  uint16_t objects = 16;

  void Rec(uint16_t fn, const std::vector<int>& words, const std::vector<uint8_t>& tail = {}) {
    size_t bytes = 6 + words.size() * 2 + tail.size();
    bytes += bytes & 1;
    Put32(records, uint32_t(bytes / 2));
    Put16(records, fn);
    for (int w : words) Put16(records, uint32_t(w));
    records.insert(records.end(), tail.begin(), tail.end());
    if (tail.size() & 1) records.push_back(0);
  }
  void WindowOrg(int x, int y) { Rec(0x020B, {y, x}); }
  void WindowExt(int x, int y) { Rec(0x020C, {y, x}); }
  void Brush(uint32_t rgb, int style = 0, int hatch = 0) {
    // COLORREF: red lowest.
    uint32_t c = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
    Rec(0x02FC, {style, int(c & 0xFFFF), int(c >> 16), hatch});
  }
  void Pen(uint32_t rgb, int style = 0, int width = 1) {
    uint32_t c = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
    Rec(0x02FA, {style, width, 0, int(c & 0xFFFF), int(c >> 16)});
  }
  void Select(int i) { Rec(0x012D, {i}); }
  void Delete(int i) { Rec(0x01F0, {i}); }
  void Rectangle(int l, int t, int r, int b) { Rec(0x041B, {b, r, t, l}); }
  void Polygon(const std::vector<int>& xy) {
    std::vector<int> w{int(xy.size() / 2)};
    w.insert(w.end(), xy.begin(), xy.end());
    Rec(0x0324, w);
  }

  std::vector<uint8_t> Bytes(bool placeable, int l, int t, int r, int b, int upi) const {
    std::vector<uint8_t> out;
    if (placeable) {
      std::vector<uint8_t> h;
      Put32(h, 0x9AC6CDD7);
      Put16(h, 0);
      Put16(h, uint32_t(l));
      Put16(h, uint32_t(t));
      Put16(h, uint32_t(r));
      Put16(h, uint32_t(b));
      Put16(h, uint32_t(upi));
      Put32(h, 0);
      uint16_t sum = 0;
      for (int i = 0; i < 10; ++i) sum ^= uint16_t(h[2 * i] | (h[2 * i + 1] << 8));
      Put16(h, sum);
      out = h;
    }
    size_t total = 18 + records.size() + 6;
    Put16(out, 1);
    Put16(out, 9);
    Put16(out, 0x0300);
    Put32(out, uint32_t(total / 2));
    Put16(out, objects);
    Put32(out, 0);
    Put16(out, 0);
    out.insert(out.end(), records.begin(), records.end());
    Put32(out, 3);  // META_EOF
    Put16(out, 0);
    return out;
  }
};

// Enhanced metafile records. The reference device has 4 pixels per millimetre, so a frame of
// 25 mm is 100 device pixels and MM_TEXT units are output pixels when frame and bounds agree.
struct EmfBuilder {
  std::vector<uint8_t> records;
  uint32_t count = 0;
  uint16_t handles = 16;

  void Rec(uint32_t type, const std::vector<int32_t>& fields, const std::vector<uint8_t>& tail = {}) {
    size_t bytes = 8 + fields.size() * 4 + tail.size();
    size_t padded = (bytes + 3) & ~size_t(3);
    Put32(records, type);
    Put32(records, uint32_t(padded));
    for (int32_t f : fields) Put32(records, uint32_t(f));
    records.insert(records.end(), tail.begin(), tail.end());
    for (size_t i = bytes; i < padded; ++i) records.push_back(0);
    ++count;
  }
  static int32_t Ref(uint32_t rgb) {
    return int32_t(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
  }
  void Brush(int ih, uint32_t rgb, int style = 0, int hatch = 0) { Rec(39, {ih, style, Ref(rgb), hatch}); }
  void Pen(int ih, uint32_t rgb, int style = 0, int width = 1) { Rec(38, {ih, style, width, 0, Ref(rgb)}); }
  void Select(uint32_t ih) { Rec(37, {int32_t(ih)}); }
  void Rectangle(int l, int t, int r, int b) { Rec(43, {l, t, r, b}); }
  void Ellipse(int l, int t, int r, int b) { Rec(42, {l, t, r, b}); }
  void Polygon(const std::vector<int>& xy) {
    std::vector<int32_t> f{0, 0, 0, 0, int32_t(xy.size() / 2)};
    f.insert(f.end(), xy.begin(), xy.end());
    Rec(3, f);
  }

  std::vector<uint8_t> Bytes(int l, int t, int r, int b) const { return Bytes(l, t, r, b, l * 25, t * 25, r * 25, b * 25); }
  std::vector<uint8_t> Bytes(int l, int t, int r, int b, int fl, int ft, int fr, int fb) const {
    std::vector<uint8_t> out;
    std::vector<uint8_t> eof;
    Put32(eof, 14);
    Put32(eof, 20);
    Put32(eof, 0);
    Put32(eof, 0);
    Put32(eof, 20);
    uint32_t total = uint32_t(108 + records.size() + eof.size());
    Put32(out, 1);
    Put32(out, 108);
    for (int v : {l, t, r, b, fl, ft, fr, fb}) Put32(out, uint32_t(v));
    Put32(out, 0x464D4520);
    Put32(out, 0x10000);
    Put32(out, total);
    Put32(out, count + 2);
    Put16(out, handles);
    Put16(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    for (int v : {1000, 1000, 250, 250}) Put32(out, uint32_t(v));
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 250000);
    Put32(out, 250000);
    out.insert(out.end(), records.begin(), records.end());
    out.insert(out.end(), eof.begin(), eof.end());
    return out;
  }
};

struct Decoded {
  bool ok = false;
  std::string error;
  Image image{ImageFormat::Wmf};
};

void Decode(const std::vector<uint8_t>& bytes, Decoded& d, int escape = 0) {
  ImageWMF codec;
  codec.Settings().escape = escape;
  MemoryStream stream = MakeReadStream(bytes.data(), bytes.size());
  d.ok = codec.DecodeFrom(&stream);
  d.error = codec.LastError();
  if (d.ok) d.image.TakeOver(codec);
}

// Colour at (x, y) counted from the top, as 0xRRGGBB.
uint32_t At(const Image& image, int x, int yTop) {
  RGBQUAD c = image.ReadColor(x, image.Height() - 1 - yTop, false);
  return (uint32_t(c.rgbRed) << 16) | (uint32_t(c.rgbGreen) << 8) | c.rgbBlue;
}

size_t NonWhite(const Image& image) {
  size_t n = 0;
  for (int y = 0; y < image.Height(); ++y) {
    const uint8_t* row = image.RowPointer(y);
    for (int x = 0; x < image.Width(); ++x)
      if (row[3 * x] != 255 || row[3 * x + 1] != 255 || row[3 * x + 2] != 255) ++n;
  }
  return n;
}

// ---- Sizing ---------------------------------------------------------------------------------

TEST(WmfSizing, PlaceableBoxAtScreenResolutionAndTheCap) {
  struct Case {
    int l, t, r, b, upi;
    int width, height;  // 0 × 0: "empty WMF"
  } cases[] = {
      {0, 0, 1000, 500, 1000, 96, 48},
      {0, 0, 2491, 2299, 606, 394, 364},     // 394.6 × 364.2: truncated
      {-1082, 714, 682, 2361, 1000, 169, 158},
      {0, 0, 8000, 2000, 96, 4000, 1000},    // the cap keeps the proportion
      {0, 0, 2000, 8000, 96, 1000, 4000},
      {0, 0, 30000, 24000, 96, 4000, 3200},
      {0, 0, 32000, 7, 96, 4000, 1},         // the capped height would be 0
      {10, 10, 30, 20, 2540, 0, 0},          // under a pixel at 96 dpi
  };
  for (const Case& c : cases) {
    WmfBuilder w;
    Decoded d;
    Decode(w.Bytes(true, c.l, c.t, c.r, c.b, c.upi), d);
    SCOPED_TRACE(std::to_string(c.r - c.l) + "x" + std::to_string(c.b - c.t) + "@" + std::to_string(c.upi));
    if (c.width == 0) {
      EXPECT_FALSE(d.ok);
      EXPECT_EQ(d.error, "empty WMF");
      continue;
    }
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.image.Width(), c.width);
    EXPECT_EQ(d.image.Height(), c.height);
    EXPECT_EQ(d.image.Bpp(), 24);
    EXPECT_EQ(d.image.Format(), ImageFormat::Wmf);
  }
}

TEST(WmfSizing, PictureExtentGrowsByTensBelow6554) {
  struct Case {
    int64_t w, h, ex, ey;
  } cases[] = {
      {395, 364, 39500, 36400}, {8000, 2000, 8000, 2000}, {6553, 10, 65530, 100},
      {6554, 10, 6554, 10},     {1, 1, 10000, 10000},     {0, 5, 0, 5},  // no endless loop
  };
  for (const Case& c : cases) {
    int64_t ex, ey;
    MetafilePictureExtent(c.w, c.h, ex, ey);
    EXPECT_EQ(ex, c.ex) << c.w << "x" << c.h;
    EXPECT_EQ(ey, c.ey) << c.w << "x" << c.h;
  }
}

TEST(WmfSizing, PlaceableHeaderChecks) {
  WmfBuilder w;
  w.Rectangle(0, 0, 10, 10);
  std::vector<uint8_t> good = w.Bytes(true, 0, 0, 100, 100, 96);
  Decoded ok;
  Decode(good, ok);
  ASSERT_TRUE(ok.ok) << ok.error;

  struct Case {
    const char* name;
    size_t at;
    std::vector<uint8_t> bytes;
    const char* error;
  } cases[] = {
      {"checksum", 20, {0, 0}, "corrupted WMF"},
      {"units per inch 0", 14, {0, 0}, "corrupted WMF"},
      {"units per inch 2541", 14, {0xED, 0x09}, "corrupted WMF"},
      {"metafile type 3", 22, {3, 0}, "corrupted WMF"},
      {"size past the file", 28, {0xFF, 0xFF, 0, 0}, "corrupted WMF"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    std::memcpy(bad.data() + c.at, c.bytes.data(), c.bytes.size());
    if (c.at != 20 && c.at < 20) {
      // Keep the checksum right so that only the field under test is wrong.
      uint16_t sum = 0;
      for (int i = 0; i < 10; ++i) sum ^= uint16_t(bad[2 * i] | (bad[2 * i + 1] << 8));
      bad[20] = uint8_t(sum);
      bad[21] = uint8_t(sum >> 8);
    }
    Decoded d;
    Decode(bad, d);
    EXPECT_FALSE(d.ok) << c.name;
    EXPECT_EQ(d.error, c.error) << c.name;
  }

  Decoded empty;
  Decode(w.Bytes(true, 50, 0, 50, 100, 96), empty);
  EXPECT_FALSE(empty.ok);
  EXPECT_EQ(empty.error, "empty WMF");

  const uint8_t junk[] = "not a metafile at all, just some text bytes here....";
  Decoded notOne;
  Decode(std::vector<uint8_t>(junk, junk + sizeof junk), notOne);
  EXPECT_FALSE(notOne.ok);
  EXPECT_EQ(notOne.error, "corrupted WMF");
}

TEST(WmfSizing, PlainWmfTakesItsWindow) {
  // Window extent in pixels when the mapping gives no units.
  WmfBuilder a;
  a.WindowOrg(100, 50);
  a.WindowExt(300, 120);
  a.Brush(0xFF0000);
  a.Select(0);
  a.Rectangle(100, 50, 250, 170);
  Decoded da;
  Decode(a.Bytes(false, 0, 0, 0, 0, 0), da);
  ASSERT_TRUE(da.ok) << da.error;
  EXPECT_EQ(da.image.Width(), 300);
  EXPECT_EQ(da.image.Height(), 120);
  EXPECT_EQ(At(da.image, 20, 60), 0xFF0000u);   // inside the rectangle (window from x 100)
  EXPECT_EQ(At(da.image, 290, 60), 0xFFFFFFu);  // past its right edge at 250

  // A fixed mapping mode gives the units: 2540 per inch.
  WmfBuilder b;
  b.Rec(0x0103, {3});  // MM_HIMETRIC
  b.WindowExt(2540, 1270);
  Decoded db;
  Decode(b.Bytes(false, 0, 0, 0, 0, 0), db);
  ASSERT_TRUE(db.ok) << db.error;
  EXPECT_EQ(db.image.Width(), 96);
  EXPECT_EQ(db.image.Height(), 48);

  // Without a window the picture is what the records draw.
  WmfBuilder c;
  c.Brush(0x0000FF);
  c.Select(0);
  c.Rectangle(20, 30, 60, 50);
  Decoded dc;
  Decode(c.Bytes(false, 0, 0, 0, 0, 0), dc);
  ASSERT_TRUE(dc.ok) << dc.error;
  EXPECT_EQ(dc.image.Width(), 40);
  EXPECT_EQ(dc.image.Height(), 20);
  EXPECT_EQ(At(dc.image, 20, 10), 0x0000FFu);

  // Nothing drawn and no window: an empty picture.
  WmfBuilder e;
  Decoded de;
  Decode(e.Bytes(false, 0, 0, 0, 0, 0), de);
  EXPECT_FALSE(de.ok);
  EXPECT_EQ(de.error, "empty WMF");
}

TEST(WmfSizing, EnhancedMetafileBounds) {
  EmfBuilder e;
  Decoded d;
  Decode(e.Bytes(0, 0, 8000, 2000), d);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.image.Width(), 4000);
  EXPECT_EQ(d.image.Height(), 1000);

  Decoded small;
  Decode(e.Bytes(10, 20, 110, 70), small);
  ASSERT_TRUE(small.ok) << small.error;
  EXPECT_EQ(small.image.Width(), 100);
  EXPECT_EQ(small.image.Height(), 50);

  // Bounds of (0, 0, -1, -1) are how an enhanced metafile says it has none.
  Decoded none;
  Decode(e.Bytes(0, 0, -1, -1, 0, 0, 1000, 1000), none);
  EXPECT_FALSE(none.ok);
  EXPECT_EQ(none.error, "empty WMF");

  // A bad signature is no enhanced metafile.
  std::vector<uint8_t> bytes = e.Bytes(0, 0, 100, 100);
  bytes[40] = 'X';
  Decoded bad;
  Decode(bytes, bad);
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.error, "corrupted WMF");
}

TEST(WmfCodec, EscapeCancelsAndSavingIsRefused) {
  WmfBuilder w;
  Decoded d;
  Decode(w.Bytes(true, 0, 0, 100, 100, 96), d, 1);
  EXPECT_FALSE(d.ok);
  EXPECT_EQ(d.error, "Cancelled");

  ImageWMF codec;
  MemoryStream out;
  out.OpenEmpty();
  EXPECT_FALSE(codec.EncodeTo(&out));
  EXPECT_STREQ(codec.LastError(), "Save WMF not supported");
  EXPECT_EQ(out.Size(), 0u);
}

// ---- Drawing --------------------------------------------------------------------------------

TEST(WmfDrawing, WindowMapsOntoThePictureWithBackgroundWhite) {
  // A window of 0..1000 × 0..1000 logical units onto a 100 × 100 picture.
  WmfBuilder w;
  w.WindowOrg(0, 0);
  w.WindowExt(1000, 1000);
  w.Brush(0x00FF00);
  w.Select(0);
  w.Pen(0x000000, 5);  // PS_NULL
  w.Select(1);
  w.Rectangle(0, 0, 500, 1000);
  Decoded d;
  Decode(w.Bytes(true, 0, 0, 1000, 1000, 960), d);
  ASSERT_TRUE(d.ok) << d.error;
  ASSERT_EQ(d.image.Width(), 100);
  EXPECT_EQ(At(d.image, 10, 50), 0x00FF00u);
  EXPECT_EQ(At(d.image, 45, 90), 0x00FF00u);
  EXPECT_EQ(At(d.image, 60, 50), 0xFFFFFFu);
  EXPECT_EQ(At(d.image, 95, 5), 0xFFFFFFu);
}

TEST(WmfDrawing, ObjectsTakeTheLowestFreeSlot) {
  // Brush 0 (red) and brush 1 (blue); deleting 0 makes the next brush (green) slot 0.
  WmfBuilder w;
  w.WindowExt(100, 100);
  w.Brush(0xFF0000);
  w.Brush(0x0000FF);
  w.Delete(0);
  w.Brush(0x00FF00);
  w.Pen(0, 5);  // slot 2: null pen
  w.Select(2);
  w.Select(0);
  w.Rectangle(0, 0, 50, 100);
  w.Select(1);
  w.Rectangle(50, 0, 100, 100);
  // Selecting a deleted or missing slot keeps the brush selected before.
  w.Delete(1);
  w.Select(1);
  w.Select(99);
  w.Rectangle(40, 40, 60, 60);
  Decoded d;
  Decode(w.Bytes(true, 0, 0, 100, 100, 96), d);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(At(d.image, 10, 10), 0x00FF00u);
  EXPECT_EQ(At(d.image, 90, 10), 0x0000FFu);
  EXPECT_EQ(At(d.image, 50, 50), 0x0000FFu);
}

TEST(WmfDrawing, PolygonFillModes) {
  // A pentagram: its centre is outside under ALTERNATE and inside under WINDING.
  std::vector<int> star{50, 0, 79, 90, 2, 35, 98, 35, 21, 90};
  for (int mode : {1, 2}) {
    WmfBuilder w;
    w.WindowExt(100, 100);
    w.Brush(0x000000);
    w.Select(0);
    w.Pen(0, 5);
    w.Select(1);
    w.Rec(0x0106, {mode});
    w.Polygon(star);
    Decoded d;
    Decode(w.Bytes(true, 0, 0, 100, 100, 96), d);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(At(d.image, 50, 50), mode == 1 ? 0xFFFFFFu : 0x000000u) << "mode " << mode;
    EXPECT_EQ(At(d.image, 50, 10), 0x000000u);  // a point of the star
  }
}

TEST(WmfDrawing, ClipRectangleAndSavedStates) {
  WmfBuilder w;
  w.WindowExt(100, 100);
  w.Brush(0xFF0000);
  w.Select(0);
  w.Pen(0, 5);
  w.Select(1);
  w.Rec(0x001E, {});                // SAVEDC
  w.Rec(0x0416, {60, 60, 20, 20});  // INTERSECTCLIPRECT 20, 20, 60, 60
  w.Rectangle(0, 0, 100, 50);       // painted only inside the clip
  w.Rec(0x0127, {0xFFFF});          // RESTOREDC -1: the clip goes
  w.Rectangle(0, 80, 100, 100);
  Decoded d;
  Decode(w.Bytes(true, 0, 0, 100, 100, 96), d);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(At(d.image, 30, 30), 0xFF0000u);
  EXPECT_EQ(At(d.image, 10, 10), 0xFFFFFFu);
  EXPECT_EQ(At(d.image, 70, 30), 0xFFFFFFu);
  EXPECT_EQ(At(d.image, 90, 90), 0xFF0000u);
}

TEST(WmfDrawing, StretchDibKeepsRowOrderAndSourceRectangle) {
  // 2 × 2 DIB: red, green on top; blue, yellow below. Stretched over the picture.
  std::vector<uint8_t> dib = Dib24(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00});
  for (bool topDown : {false, true}) {
    std::vector<uint8_t> bits = Dib24(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00}, topDown);
    WmfBuilder w;
    w.WindowExt(100, 100);
    // STRETCHDIB: rop, usage, source h, w, y, x, destination h, w, y, x, DIB.
    w.Rec(0x0F43, {0x0020, 0x00CC, 0, 2, 2, 0, 0, 100, 100, 0, 0}, bits);
    Decoded d;
    Decode(w.Bytes(true, 0, 0, 100, 100, 96), d);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(At(d.image, 20, 20), 0xFF0000u) << topDown;
    EXPECT_EQ(At(d.image, 80, 20), 0x00FF00u) << topDown;
    EXPECT_EQ(At(d.image, 20, 80), 0x0000FFu) << topDown;
    EXPECT_EQ(At(d.image, 80, 80), 0xFFFF00u) << topDown;
  }
  // The lower-right source pixel alone (source y counts from the bottom of a bottom-up DIB).
  WmfBuilder w;
  w.WindowExt(100, 100);
  w.Rec(0x0F43, {0x0020, 0x00CC, 0, 1, 1, 0, 1, 100, 100, 0, 0}, dib);
  Decoded d;
  Decode(w.Bytes(true, 0, 0, 100, 100, 96), d);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(At(d.image, 10, 10), 0xFFFF00u);
  EXPECT_EQ(At(d.image, 90, 90), 0xFFFF00u);

  // DIBSTRETCHBLT with the same bitmap, its source rectangle from the top.
  WmfBuilder b;
  b.WindowExt(100, 100);
  b.Rec(0x0B41, {0x0020, 0x00CC, 1, 1, 0, 1, 100, 100, 0, 0}, dib);
  Decoded db;
  Decode(b.Bytes(true, 0, 0, 100, 100, 96), db);
  ASSERT_TRUE(db.ok) << db.error;
  EXPECT_EQ(At(db.image, 50, 50), 0x00FF00u);
}

TEST(WmfDrawing, TextIsDrawnInTheTextColour) {
  WmfBuilder w;
  w.WindowExt(200, 60);
  w.Rec(0x0209, {0x0000, 0x00FF});  // SETTEXTCOLOR blue (COLORREF 0x00FF0000)
  w.Rec(0x0102, {1});               // SETBKMODE TRANSPARENT
  // CREATEFONTINDIRECT: height -40, width, escapement, orientation, weight 700, eight bytes
  // of flags, the face "Arial".
  std::vector<uint8_t> lf(8, 0);
  const char face[] = "Arial";
  lf.insert(lf.end(), face, face + sizeof face);
  w.Rec(0x02FB, {-40, 0, 0, 0, 700}, lf);
  w.Select(0);
  const char text[] = "HHHH";
  // TEXTOUT: count, string, y, x.
  std::vector<uint8_t> tail(text, text + 4);
  Put16(tail, 10);
  Put16(tail, 10);
  w.Rec(0x0521, {4}, tail);
  Decoded d;
  Decode(w.Bytes(true, 0, 0, 200, 60, 96), d);
  ASSERT_TRUE(d.ok) << d.error;
  size_t blue = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x)
      if (At(d.image, x, y) == 0x0000FFu) ++blue;
  EXPECT_GT(blue, 200u);  // the strokes of four bold letters
  // Text alignment TA_TOP: nothing above the reference line at y 10.
  for (int x = 0; x < 200; ++x) EXPECT_EQ(At(d.image, x, 5), 0xFFFFFFu);
}

TEST(EmfDrawing, ShapesBrushesAndWorldTransform) {
  EmfBuilder e;
  e.Brush(1, 0xFF0000);
  e.Select(1);
  e.Select(0x80000008u);  // NULL_PEN
  e.Rectangle(0, 0, 50, 50);
  e.Brush(2, 0x0000FF);
  e.Select(2);
  e.Ellipse(50, 50, 100, 100);
  // Translate by (50, 0) and draw a green square at the origin.
  std::vector<uint8_t> xf;
  for (float f : {1.f, 0.f, 0.f, 1.f, 50.f, 0.f}) PutF(xf, f);
  e.Rec(35, {}, xf);
  e.Brush(3, 0x00FF00);
  e.Select(3);
  e.Rectangle(0, 0, 50, 50);
  Decoded d;
  Decode(e.Bytes(0, 0, 100, 100), d);
  ASSERT_TRUE(d.ok) << d.error;
  ASSERT_EQ(d.image.Width(), 100);
  EXPECT_EQ(At(d.image, 25, 25), 0xFF0000u);
  EXPECT_EQ(At(d.image, 75, 25), 0x00FF00u);
  EXPECT_EQ(At(d.image, 75, 75), 0x0000FFu);
  EXPECT_EQ(At(d.image, 52, 52), 0xFFFFFFu);  // outside the ellipse, in its box corner
  EXPECT_EQ(At(d.image, 25, 75), 0xFFFFFFu);
}

TEST(EmfDrawing, FrameFillsThePictureAndMappingModes) {
  // The frame is 200 device pixels wide while the bounds give a 100-pixel picture: the
  // drawing is scaled by one half. MM_ANISOTROPIC maps a 0..10 window onto 200 pixels.
  EmfBuilder e;
  e.Rec(17, {8});           // SETMAPMODE MM_ANISOTROPIC
  e.Rec(9, {10, 10});       // window extent
  e.Rec(11, {200, 200});    // viewport extent
  e.Brush(1, 0x000000);
  e.Select(1);
  e.Rectangle(0, 0, 5, 5);  // 100 × 100 device pixels → 50 × 50 picture pixels
  Decoded d;
  Decode(e.Bytes(0, 0, 100, 100, 0, 0, 5000, 5000), d);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.image.Width(), 100);
  EXPECT_EQ(At(d.image, 40, 40), 0x000000u);
  EXPECT_EQ(At(d.image, 60, 60), 0xFFFFFFu);
}

TEST(EmfDrawing, PathsClipPathsAndStretchDibits) {
  EmfBuilder e;
  e.Brush(1, 0x000080);
  e.Select(1);
  e.Rec(59, {});  // BEGINPATH
  e.Polygon({0, 0, 40, 0, 40, 40, 0, 40});
  e.Rec(60, {});  // ENDPATH
  e.Rec(62, {0, 0, 0, 0});  // FILLPATH
  // Clip to a path, then a bitmap over the whole picture shows only inside it.
  e.Rec(59, {});
  e.Rectangle(60, 60, 100, 100);
  e.Rec(60, {});
  e.Rec(67, {5});  // SELECTCLIPPATH RGN_COPY
  std::vector<uint8_t> dib = Dib24(1, 1, {0x00C000});
  // STRETCHDIBITS: bounds, dest x, y, src x, y, cx, cy, offBmi, cbBmi, offBits, cbBits,
  // usage, rop, dest cx, cy; the DIB follows at offset 80.
  e.Rec(81, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 80, 40, 120, 4, 0, 0x00CC0020, 100, 100}, dib);
  Decoded d;
  Decode(e.Bytes(0, 0, 100, 100), d);
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(At(d.image, 20, 20), 0x000080u);
  EXPECT_EQ(At(d.image, 80, 80), 0x00C000u);
  EXPECT_EQ(At(d.image, 50, 20), 0xFFFFFFu);
  EXPECT_EQ(At(d.image, 20, 80), 0xFFFFFFu);
}

TEST(EmfDrawing, UnicodeTextWithAdvances) {
  EmfBuilder e;
  // EXTCREATEFONTINDIRECTW: ih, LOGFONTW (height -30, weight 700, "DejaVu Sans").
  std::vector<int32_t> f{1, -30, 0, 0, 0, 700, 0, 0};
  std::vector<uint8_t> face;
  for (char c : std::string("DejaVu Sans")) Put16(face, uint8_t(c));
  face.resize(64, 0);
  e.Rec(82, f, face);
  e.Select(1);
  e.Rec(24, {0x0000FF});  // text colour red
  e.Rec(18, {1});         // transparent background
  // EXTTEXTOUTW: bounds, mode, scales, reference (10, 10), 3 chars, string at 76, options 0,
  // no rectangle, advances at 84.
  std::vector<uint8_t> tail;
  for (char c : std::string("W\xC9W")) Put16(tail, uint8_t(c));
  Put16(tail, 0);
  for (int adv : {40, 40, 40}) Put32(tail, uint32_t(adv));
  std::vector<int32_t> fields{0, 0, 0, 0, 1, 0, 0, 10, 10, 3, 76, 0, 0, 0, 0, 0, 84};
  e.Rec(84, fields, tail);
  Decoded d;
  Decode(e.Bytes(0, 0, 200, 60), d);
  ASSERT_TRUE(d.ok) << d.error;
  // Each of the three glyphs puts red into its own 40-pixel cell.
  for (int cell = 0; cell < 3; ++cell) {
    size_t red = 0;
    for (int y = 10; y < 45; ++y)
      for (int x = 10 + cell * 40; x < 10 + cell * 40 + 40; ++x)
        if (At(d.image, x, y) == 0xFF0000u) ++red;
    EXPECT_GT(red, 20u) << "cell " << cell;
  }
}

// ---- Hostile records ------------------------------------------------------------------------

TEST(WmfHostile, BadRecordsEndOrSkipWithoutHarm) {
  std::vector<std::vector<uint8_t>> files;
  {
    // A record whose size runs far past the data, after a drawing record.
    WmfBuilder w;
    w.WindowExt(100, 100);
    w.Brush(0);
    w.Select(0);
    w.Rectangle(0, 0, 50, 50);
    Put32(w.records, 0x7FFFFFFF);
    Put16(w.records, 0x0324);
    files.push_back(w.Bytes(true, 0, 0, 100, 100, 96));
  }
  {
    // Counts larger than their records, missing fields, objects out of range.
    WmfBuilder w;
    w.WindowExt(100, 100);
    w.Rec(0x0324, {30000, 1, 2});                 // POLYGON of 30000 points, 1 given
    w.Rec(0x0538, {5000, 3, 3});                  // POLYPOLYGON
    w.Rec(0x0A32, {10, 10, 60000, 6});            // EXTTEXTOUT of 60000 characters
    w.Rec(0x0521, {9999});                        // TEXTOUT
    w.Rec(0x0F43, {0x20, 0xCC, 0});               // STRETCHDIB without its DIB
    w.Rec(0x012D, {65535});                       // SELECTOBJECT out of range
    w.Rec(0x01F0, {65535});
    w.Rec(0x0127, {-30000});                      // RESTOREDC past the stack
    w.Rec(0x0817, {0, 0, 0, 0, 0, 0, 0, 0});      // ARC in an empty box
    w.Rec(0x0410, {0, 0, 0, 0});                  // SCALEWINDOWEXT by 0/0
    for (int i = 0; i < 3000; ++i) w.Rec(0x001E, {});  // SAVEDC beyond the bound
    for (int i = 0; i < 300; ++i) w.Rec(0x0415, {i, i, 0, 0});  // many excluded rectangles
    files.push_back(w.Bytes(true, 0, 0, 100, 100, 96));
  }
  {
    // A DIB header promising a huge picture in a few bytes, also as a pattern brush.
    std::vector<uint8_t> dib;
    Put32(dib, 40);
    Put32(dib, 30000);
    Put32(dib, 30000);
    Put16(dib, 1);
    Put16(dib, 8);
    Put32(dib, 1);  // RLE8
    for (int i = 0; i < 5; ++i) Put32(dib, 0);
    dib.resize(dib.size() + 1024 + 8, 0);
    WmfBuilder w;
    w.WindowExt(100, 100);
    w.Rec(0x0F43, {0x20, 0xCC, 0, 100, 100, 0, 0, 100, 100, 0, 0}, dib);
    std::vector<uint8_t> brush{5, 0, 0, 0};
    brush.insert(brush.end(), dib.begin(), dib.end());
    w.Rec(0x0142, {}, brush);
    w.Select(0);
    w.Rectangle(0, 0, 100, 100);
    files.push_back(w.Bytes(true, 0, 0, 100, 100, 96));
  }
  {
    // A zero-sized record: the playback ends there.
    WmfBuilder w;
    Put32(w.records, 0);
    Put16(w.records, 0x041B);
    files.push_back(w.Bytes(true, 0, 0, 100, 100, 96));
  }
  for (size_t i = 0; i < files.size(); ++i) {
    Decoded d;
    Decode(files[i], d);
    EXPECT_TRUE(d.ok) << i << ": " << d.error;
    // Every truncation of the file fails cleanly or gives a picture; none reads past it.
    for (size_t n = 0; n < files[i].size(); n += std::max<size_t>(1, files[i].size() / 40)) {
      std::vector<uint8_t> cut(files[i].begin(), files[i].begin() + long(n));
      Decoded c;
      Decode(cut, c);
      if (!c.ok) {
        EXPECT_TRUE(c.error == "corrupted WMF" || c.error == "empty WMF") << c.error;
      }
    }
  }
  // The first file drew its rectangle before the bad record.
  Decoded first;
  Decode(files[0], first);
  ASSERT_TRUE(first.ok);
  EXPECT_EQ(At(first.image, 10, 10), 0x000000u);
}

TEST(WmfHostile, DrawingWorkIsBounded) {
  // Thousands of fills of a whole 2000 × 2000 picture: the playback stops after about a
  // thousand of them and the picture keeps what was drawn.
  WmfBuilder w;
  w.WindowExt(2000, 2000);
  w.Brush(0x808080);
  w.Select(0);
  w.Pen(0, 5);
  w.Select(1);
  for (int i = 0; i < 5000; ++i) w.Rectangle(0, 0, 2000, 2000);
  std::vector<uint8_t> bytes = w.Bytes(true, 0, 0, 2000, 2000, 96);
  MetafileHeader header;
  ASSERT_TRUE(ReadMetafileHeader(bytes.data(), bytes.size(), header));
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 2000, 2000);
  cairo_t* cr = cairo_create(surface);
  MetafilePlayStats stats;
  PlayMetafile(bytes.data(), bytes.size(), header, cr, 2000, 2000, &stats);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  EXPECT_GT(stats.drawn, 500u);
  EXPECT_LT(stats.drawn, 5000u);
}

TEST(EmfHostile, BadRecordsEndOrSkipWithoutHarm) {
  EmfBuilder e;
  e.Rec(3, {0, 0, 0, 0, 0x7FFFFFFF, 1, 1});                 // POLYGON count past the record
  e.Rec(8, {0, 0, 0, 0, 0x40000000, 10, 5});                // POLYPOLYGON counts
  e.Rec(84, {0, 0, 0, 0, 1, 0, 0, 0, 0, 1000, 0x7FFFFFF0, 0, 0, 0, 0, 0, 0x7FFFFFF0});
  e.Rec(81, {0, 0, 0, 0, 0, 0, 0, 0, 10, 10, 0x7FFFFFF0, 40, 0, 0, 0, 0x00CC0020, 10, 10});
  e.Rec(37, {0x7FFFFFFF});                                 // SELECTOBJECT out of range
  e.Rec(39, {70000, 0, 0, 0});                              // a handle past the table's bound
  e.Rec(40, {0});
  e.Rec(34, {-100000});                                     // RESTOREDC past the stack
  e.Rec(36, {0, 0, 0, 0, 0, 0, 99});                        // MODIFYWORLDTRANSFORM bad mode
  e.Rec(118, {0, 0, 0, 0, 0x10000000, 0x10000000, 2});      // GRADIENTFILL counts
  e.Rec(75, {0x7FFFFFFF, 1});                               // EXTSELECTCLIPRGN size
  e.Rec(71, {0, 0, 0, 0, 64, 0, 32, 1, 0x7FFFFFFF, 0});     // FILLRGN rectangle count
  e.Rec(41, {10, 10, 5, 0x7F800000, 0x7F800000});           // ANGLEARC with infinite angles
  std::vector<uint8_t> bytes = e.Bytes(0, 0, 100, 100);
  // A last record whose size runs past the file.
  bytes.erase(bytes.end() - 20, bytes.end());  // the EOF record
  Put32(bytes, 43);
  Put32(bytes, 0x7FFFFFF0);
  Decoded d;
  Decode(bytes, d);
  EXPECT_TRUE(d.ok) << d.error;
  for (size_t n = 0; n < bytes.size(); n += 7) {
    Decoded c;
    Decode(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n)), c);
    if (!c.ok) {
        EXPECT_TRUE(c.error == "corrupted WMF" || c.error == "empty WMF") << c.error;
      }
  }
}

// ---- Corpus ---------------------------------------------------------------------------------

// Sizes that differ from the manifest's, and why. The manifest rounds a placeable box at
// 96 dpi to the nearest pixel and gives the raw bounds; the picture here truncates (integer
// arithmetic), applies the 4000 cap, sizes a WMF without placeable header from its window
// (96 dpi without units), and refuses empty bounds.
struct SizeException {
  const char* path;
  int width, height;  // 0 × 0: "empty WMF"
};
const SizeException kSizeExceptions[] = {
    {"wmf/libwmf_anim0002.wmf", 394, 364},         // 394.6 truncated
    {"wmf/libwmf_fjftest.wmf", 793, 1122},         // 793.7 × 1122.4 truncated
    {"wmf/pillow_drawing.wmf", 109, 109},          // 109.5 truncated
    {"wmf/libwmf_p0000001.wmf", 4000, 1493},       // window 4800 × 1792, capped
    {"wmf/emf2svg_test-046.emf", 4000, 2828},      // 14030 × 9920 capped
    {"wmf/emf2svg_test-156.emf", 3091, 4000},      // 10198 × 13198 capped
    {"wmf/emf2svg_test-030.emf", 0, 0},            // bounds (0, 0, -1, -1): draws nothing
};

TEST(WmfCorpus, EveryMetafileSizedAndDrawn) {
  std::vector<CorpusEntry> entries = CorpusEntries("wmf");
  if (entries.empty()) GTEST_SKIP() << "corpus not present";
  std::map<std::string, SizeException> exceptions;
  for (const SizeException& e : kSizeExceptions) exceptions[e.path] = e;
  int valid = 0;
  for (const CorpusEntry& entry : entries) {
    SCOPED_TRACE(entry.path);
    std::string bytes = ReadFileBytes(entry.FullPath());
    ASSERT_FALSE(bytes.empty());
    Decoded d;
    Decode(std::vector<uint8_t>(bytes.begin(), bytes.end()), d);
    if (!entry.Valid()) {
      // Malformed files fail with the codec's text or give what their records draw.
      if (!d.ok) {
        EXPECT_TRUE(d.error == "corrupted WMF" || d.error == "empty WMF") << d.error;
      }
      continue;
    }
    ++valid;
    auto ex = exceptions.find(entry.path);
    if (ex != exceptions.end() && ex->second.width == 0) {
      EXPECT_FALSE(d.ok);
      EXPECT_EQ(d.error, "empty WMF");
      continue;
    }
    ASSERT_TRUE(d.ok) << d.error;
    int w = ex != exceptions.end() ? ex->second.width : std::stoi(entry.width);
    int h = ex != exceptions.end() ? ex->second.height : std::stoi(entry.height);
    EXPECT_EQ(d.image.Width(), w);
    EXPECT_EQ(d.image.Height(), h);
    EXPECT_EQ(d.image.Bpp(), 24);
    // Every valid metafile here draws something: the picture is not blank.
    EXPECT_GT(NonWhite(d.image), size_t(d.image.Width()) * size_t(d.image.Height()) / 1000);
  }
  EXPECT_GT(valid, 0);
}

TEST(WmfCorpus, LoadsThroughTheDispatcherByExtensionAndDetection) {
  std::vector<CorpusEntry> entries = CorpusEntries("wmf");
  if (entries.empty()) GTEST_SKIP() << "corpus not present";
  for (const char* path : {"wmf/libwmf_arrow01.wmf", "wmf/emf2svg_test-010.emf"}) {
    std::string full = CorpusDir() + "/" + path;
    Image byExtension;
    ASSERT_TRUE(LoadImageFile(byExtension, full.c_str(), FormatFromExtension(full))) << path;
    Image detected;
    ASSERT_TRUE(LoadImageFile(detected, full.c_str(), ImageFormat::AutoDetect)) << path;
    EXPECT_EQ(RgbaSha256(byExtension), RgbaSha256(detected)) << path;
    EXPECT_EQ(detected.Format(), ImageFormat::Wmf);
  }
}

}  // namespace
