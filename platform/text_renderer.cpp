#include "platform/text_renderer.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <tuple>

namespace {

// Cell height used when a font asks for none.
constexpr int kDefaultCellHeight = 16;
// Sizes beyond this are refused rather than handed to the rasteriser.
constexpr int kMaxPixelHeight = 16384;

// Decodes UTF-8; a byte that does not start a valid sequence stands for itself (Latin-1).
std::u32string DecodeText(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    size_t extra = 0;
    char32_t minimum = 0;
    if (c >= 0xC2 && c <= 0xDF) extra = 1, minimum = 0x80;
    else if (c >= 0xE0 && c <= 0xEF) extra = 2, minimum = 0x800;
    else if (c >= 0xF0 && c <= 0xF4) extra = 3, minimum = 0x10000;
    if (extra > 0 && i + extra < n) {
      char32_t v = c & (0x3F >> extra);
      bool ok = true;
      for (size_t k = 1; ok && k <= extra; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) ok = false;
        else v = (v << 6) | (s[i + k] & 0x3F);
      }
      if (ok && v >= minimum && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
        out.push_back(v);
        i += extra + 1;
        continue;
      }
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

// Splits at CR, LF or CR LF.
std::vector<std::u32string> SplitLines(const std::u32string& text) {
  std::vector<std::u32string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (c == U'\r' || c == U'\n') {
      if (c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
      lines.emplace_back();
    } else {
      lines.back().push_back(c);
    }
  }
  return lines;
}

struct FontChoice {
  std::string file;
  int index = 0;
  std::string family;
  std::string style;
  bool embolden = false;
  bool hasMatrix = false;
  FT_Matrix matrix{};
};

bool MatchWithFontconfig(const std::string& family, int weight, bool italic, double pixelSize,
                         FontChoice& choice) {
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return false;
  if (!family.empty())
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixelSize);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return false;
  bool ok = false;
  FcChar8* file = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
    ok = true;
    choice.file = reinterpret_cast<const char*>(file);
    int index = 0;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) choice.index = index;
    FcChar8* s = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &s) == FcResultMatch && s != nullptr)
      choice.family = reinterpret_cast<const char*>(s);
    if (FcPatternGetString(match, FC_STYLE, 0, &s) == FcResultMatch && s != nullptr)
      choice.style = reinterpret_cast<const char*>(s);
    FcBool embolden = FcFalse;
    if (FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden) == FcResultMatch)
      choice.embolden = embolden == FcTrue;
    FcMatrix* m = nullptr;
    if (FcPatternGetMatrix(match, FC_MATRIX, 0, &m) == FcResultMatch && m != nullptr) {
      choice.matrix.xx = FT_Fixed(m->xx * 0x10000);
      choice.matrix.xy = FT_Fixed(m->xy * 0x10000);
      choice.matrix.yx = FT_Fixed(m->yx * 0x10000);
      choice.matrix.yy = FT_Fixed(m->yy * 0x10000);
      choice.hasMatrix = !(m->xx == 1 && m->xy == 0 && m->yx == 0 && m->yy == 1);
    }
  }
  FcPatternDestroy(match);
  return ok;
}

// The rasteriser's state: one FreeType library, the faces opened so far and the matches made.
class FontCache {
 public:
  FontCache() = default;
  ~FontCache() { Release(); }

  // Closes every face and the library; they are opened again when next needed.
  void Release() {
    for (auto& [key, face] : faces_) FT_Done_Face(face);
    faces_.clear();
    choices_.clear();
    if (library_ != nullptr) FT_Done_FreeType(library_);
    library_ = nullptr;
  }

  std::mutex& Mutex() { return mutex_; }

  const FontChoice* Choose(const TextFontSpec& font) {
    const int weight = font.weight <= 0 ? 400 : std::min(font.weight, 1000);
    auto key = std::make_tuple(font.faceName, weight, font.italic);
    auto it = choices_.find(key);
    if (it != choices_.end()) return it->second.file.empty() ? nullptr : &it->second;
    FontChoice choice;
    // A face fontconfig cannot match, or whose file FreeType cannot open, falls back to the
    // default sans face.
    if (!MatchWithFontconfig(font.faceName, weight, font.italic, 12, choice) ||
        OpenFace(choice) == nullptr) {
      choice = FontChoice{};
      if (!MatchWithFontconfig("sans-serif", weight, font.italic, 12, choice) ||
          OpenFace(choice) == nullptr)
        choice = FontChoice{};
    }
    auto& stored = choices_[key];
    stored = choice;
    return stored.file.empty() ? nullptr : &stored;
  }

  FT_Face OpenFace(const FontChoice& choice) {
    if (library_ == nullptr && FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    if (library_ == nullptr || choice.file.empty()) return nullptr;
    auto key = std::make_pair(choice.file, choice.index);
    auto it = faces_.find(key);
    if (it != faces_.end()) return it->second;
    FT_Face face = nullptr;
    if (FT_New_Face(library_, choice.file.c_str(), choice.index, &face) != 0) return nullptr;
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 && face->num_charmaps > 0)
      FT_Set_Charmap(face, face->charmaps[0]);
    faces_[key] = face;
    return face;
  }

 private:
  std::mutex mutex_;
  FT_Library library_ = nullptr;
  std::map<std::pair<std::string, int>, FT_Face> faces_;
  std::map<std::tuple<std::string, int, bool>, FontChoice> choices_;
};

FontCache& Cache() {
  static FontCache cache;
  return cache;
}

// A face set to the font's size, with the line metrics in whole pixels.
struct SizedFace {
  FT_Face face = nullptr;
  const FontChoice* choice = nullptr;
  int lineHeight = 0;
  int ascent = 0;
  int underlineOffset = 0;  // from the baseline down to the underline's top row
  int underlineThickness = 1;
  bool underline = false;
};

bool PrepareFace(FontCache& cache, const TextFontSpec& font, SizedFace& sized) {
  if (font.height > kMaxPixelHeight || font.height < -kMaxPixelHeight) return false;
  const FontChoice* choice = cache.Choose(font);
  if (choice == nullptr) return false;
  FT_Face face = cache.OpenFace(*choice);
  if (face == nullptr) return false;
  const int cell = font.height == 0 ? kDefaultCellHeight : font.height;
  if (FT_IS_SCALABLE(face)) {
    const long span = long(face->ascender) - long(face->descender);
    if (cell > 0 && span > 0) {
      // The cell height is ascent plus descent, as with the positive heights of the
      // platform font description; the lines are exactly that far apart.
      FT_Size_RequestRec request{};
      request.type = FT_SIZE_REQUEST_TYPE_CELL;
      request.height = FT_Long(cell) << 6;
      if (FT_Request_Size(face, &request) != 0) return false;
      sized.lineHeight = cell;
      sized.ascent = int(std::lround(double(face->ascender) * cell / double(span)));
    } else {
      if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(cell < 0 ? -cell : cell)) != 0) return false;
      sized.lineHeight = int((face->size->metrics.ascender - face->size->metrics.descender + 63) >> 6);
      sized.ascent = int((face->size->metrics.ascender + 32) >> 6);
    }
    FT_Set_Transform(face, choice->hasMatrix ? const_cast<FT_Matrix*>(&choice->matrix) : nullptr,
                     nullptr);
    const FT_Fixed yScale = face->size->metrics.y_scale;
    const long position = FT_MulFix(face->underline_position, yScale);    // 26.6, negative below
    const long thickness = FT_MulFix(face->underline_thickness, yScale);  // 26.6
    sized.underlineThickness = std::max(1, int((thickness + 32) >> 6));
    sized.underlineOffset = int((-position + 32) >> 6) - sized.underlineThickness / 2;
  } else {
    if (face->num_fixed_sizes <= 0) return false;
    const int want = cell < 0 ? -cell : cell;
    int best = 0;
    for (int i = 1; i < face->num_fixed_sizes; ++i) {
      if (std::abs(face->available_sizes[i].height - want) <
          std::abs(face->available_sizes[best].height - want))
        best = i;
    }
    if (FT_Select_Size(face, best) != 0) return false;
    sized.lineHeight = int((face->size->metrics.height + 63) >> 6);
    sized.ascent = int((face->size->metrics.ascender + 32) >> 6);
    sized.underlineThickness = 1;
    sized.underlineOffset = 1;
  }
  if (sized.lineHeight <= 0) return false;
  sized.face = face;
  sized.choice = choice;
  sized.underline = font.underline;
  return true;
}

// Loads and renders one character as a one-bit glyph; false for a glyph that cannot be made.
bool LoadGlyph(const SizedFace& sized, char32_t ch) {
  FT_UInt index = FT_Get_Char_Index(sized.face, FT_ULong(ch));
  if (FT_Load_Glyph(sized.face, index, FT_LOAD_TARGET_MONO) != 0) return false;
  if (sized.choice->embolden) FT_GlyphSlot_Embolden(sized.face->glyph);
  if (sized.face->glyph->format != FT_GLYPH_FORMAT_BITMAP &&
      FT_Render_Glyph(sized.face->glyph, FT_RENDER_MODE_MONO) != 0)
    return false;
  return true;
}

bool IsControl(char32_t c) { return c < 0x20 || c == 0x7F; }

// Width of a line in pixels: the sum of the glyph advances.
int64_t LineWidth(const SizedFace& sized, const std::u32string& line) {
  int64_t pen = 0;
  for (char32_t c : line) {
    if (IsControl(c) || !LoadGlyph(sized, c)) continue;
    pen += sized.face->glyph->advance.x;
  }
  return (pen + 32) >> 6;
}

class SystemRenderer final : public TextRenderer {
 public:
  bool Measure(const TextFontSpec& font, std::string_view text, int& width, int& height) override {
    width = height = 0;
    FontCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.Mutex());
    SizedFace sized;
    if (!PrepareFace(cache, font, sized)) return false;
    const auto lines = SplitLines(DecodeText(text));
    int64_t widest = 0;
    for (const auto& line : lines) widest = std::max(widest, LineWidth(sized, line));
    const int64_t total = int64_t(lines.size()) * sized.lineHeight;
    if (widest > 0x7FFFFFFF || total > 0x7FFFFFFF) return false;
    width = int(widest);
    height = int(total);
    return true;
  }

  bool Render(const TextFontSpec& font, std::string_view text, int alignment, int textWidth,
              int textHeight, int bitmapWidth, int bitmapHeight, TextRaster& raster) override {
    raster = TextRaster{};
    if (bitmapWidth <= 0 || bitmapHeight <= 0) return false;
    const uint64_t stride = uint64_t(bitmapWidth) * 3;
    if (stride * uint64_t(bitmapHeight) > kMaxTextRasterBytes) return false;
    FontCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.Mutex());
    SizedFace sized;
    if (!PrepareFace(cache, font, sized)) return false;
    try {
      raster.bgr.assign(size_t(stride) * size_t(bitmapHeight), 0);
    } catch (const std::bad_alloc&) {
      raster = TextRaster{};
      return false;
    }
    raster.width = bitmapWidth;
    raster.height = bitmapHeight;
    raster.stride = size_t(stride);
    // Drawing is clipped to the text rectangle and to the raster.
    const int clipW = std::clamp(textWidth, 0, bitmapWidth);
    const int clipH = std::clamp(textHeight, 0, bitmapHeight);
    auto plot = [&](int64_t x, int64_t y) {
      if (x < 0 || y < 0 || x >= clipW || y >= clipH) return;
      uint8_t* p = raster.bgr.data() + size_t(y) * raster.stride + size_t(x) * 3;
      p[0] = p[1] = p[2] = 255;
    };
    const auto lines = SplitLines(DecodeText(text));
    for (size_t li = 0; li < lines.size(); ++li) {
      const int64_t top = int64_t(li) * sized.lineHeight;
      if (top >= clipH) break;
      const auto& line = lines[li];
      const int64_t lineWidth = LineWidth(sized, line);
      int64_t left = 0;
      if (alignment == TextAlignment::Centre) left = (int64_t(textWidth) - lineWidth) / 2;
      else if (alignment == TextAlignment::Right) left = int64_t(textWidth) - lineWidth;
      const int64_t baseline = top + sized.ascent;
      int64_t pen = left << 6;
      for (char32_t c : line) {
        if (IsControl(c) || !LoadGlyph(sized, c)) continue;
        const FT_GlyphSlot slot = sized.face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        const int64_t gx = ((pen + 32) >> 6) + slot->bitmap_left;
        const int64_t gy = baseline - slot->bitmap_top;
        const uint8_t* first =
            bm.pitch < 0 ? bm.buffer + size_t(bm.rows - 1) * size_t(-bm.pitch) : bm.buffer;
        for (unsigned r = 0; bm.buffer != nullptr && r < bm.rows; ++r) {
          const uint8_t* row = first + int64_t(r) * bm.pitch;
          for (unsigned col = 0; col < bm.width; ++col) {
            bool lit;
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO) lit = (row[col >> 3] >> (7 - (col & 7))) & 1;
            else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) lit = row[col] >= 128;
            else lit = false;
            if (lit) plot(gx + col, gy + r);
          }
        }
        pen += slot->advance.x;
      }
      if (sized.underline && lineWidth > 0) {
        const int64_t uy = baseline + sized.underlineOffset;
        for (int t = 0; t < sized.underlineThickness; ++t)
          for (int64_t x = left; x < left + lineWidth; ++x) plot(x, uy + t);
      }
    }
    return true;
  }
};

}  // namespace

TextRenderer& SystemTextRenderer() {
  static SystemRenderer renderer;
  return renderer;
}

MatchedFont MatchFont(const TextFontSpec& font) {
  FontCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.Mutex());
  const FontChoice* choice = cache.Choose(font);
  if (choice == nullptr) return {};
  return MatchedFont{choice->file, choice->family, choice->style};
}

void ReleaseTextRendererResources() {
  FontCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.Mutex());
  cache.Release();
  FcFini();
}
