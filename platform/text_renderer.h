// Text into a plain raster: measures and draws a text of one or more lines in a font given by
// face name, cell height, weight, italic and underline, white on black and without
// antialiasing, into a top-down buffer of blue, green, red bytes. Built on fontconfig (face
// matching) and FreeType (glyphs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TextFontSpec {
  std::string faceName;  // matched by fontconfig; an unknown face gives its default sans face
  // Positive: the character cell height (ascent plus descent) in pixels, which is also the
  // line height. Negative: the em height in pixels. 0: the default size.
  int height = 0;
  int weight = 0;  // 100 ... 900 (400 normal, 700 bold); 0 is normal
  bool italic = false;
  bool underline = false;
};

namespace TextAlignment {
enum : int { Left = 0, Centre = 1, Right = 2 };
}

// A top-down raster of 3 bytes per pixel (blue, green, red), `stride` bytes per row.
struct TextRaster {
  int width = 0;
  int height = 0;
  size_t stride = 0;
  std::vector<uint8_t> bgr;
};

// Lines are separated by a carriage return (a CR LF pair, or a lone LF, counts as one break);
// texts are UTF-8, and bytes that are not UTF-8 are read as Latin-1 characters.
class TextRenderer {
 public:
  virtual ~TextRenderer() = default;
  // Width of the widest line and height of all lines, in pixels. False when the font cannot
  // be set up.
  virtual bool Measure(const TextFontSpec& font, std::string_view text, int& width,
                       int& height) = 0;
  // A raster of bitmapWidth x bitmapHeight, all black, with the text drawn white into the
  // rectangle (0, 0, textWidth, textHeight), each line aligned left, centred or right within
  // it, and clipped to it. False when the font or the raster cannot be made.
  virtual bool Render(const TextFontSpec& font, std::string_view text, int alignment,
                      int textWidth, int textHeight, int bitmapWidth, int bitmapHeight,
                      TextRaster& raster) = 0;
};

// The FreeType and fontconfig renderer, shared by the whole program and safe to call from
// several threads (calls are serialised).
TextRenderer& SystemTextRenderer();

// The font file and family fontconfig chooses for a face (for diagnostics and tests); empty
// when nothing matches.
struct MatchedFont {
  std::string file;
  std::string family;
  std::string style;
};
MatchedFont MatchFont(const TextFontSpec& font);

// Closes the renderer's fonts and releases fontconfig's state (FcFini), so that a program can
// end with nothing left allocated; the next call opens what it needs again. Only for the end
// of a program (or of a test program): no other fontconfig user may hold its objects then.
void ReleaseTextRendererResources();

// Rasters larger than this many bytes are refused.
constexpr uint64_t kMaxTextRasterBytes = uint64_t(1) << 30;
