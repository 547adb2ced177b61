// Text of metafile records: character codes turned into Unicode code points, and text runs
// drawn on the canvas in the selected font, aligned, spaced and clipped as the record asks.
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "image/metafile/metafile_canvas.h"
#include "image/metafile/metafile_canvas_parts.h"
#include "platform/text_compare.h"

namespace metafile {

namespace {

// Windows-1252 characters 0x80 to 0x9F (0 where the code page has none).
const uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The Symbol font's characters 0x20 to 0x7F and 0xA0 to 0xFF.
const uint16_t kSymbolLow[96] = {
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B,
    0x002C, 0x2212, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x2245, 0x0391, 0x0392, 0x03A7,
    0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B,
    0x2234, 0x005D, 0x22A5, 0x005F, 0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,
    0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3,
    0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0x0020};
const uint16_t kSymbolHigh[96] = {
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194,
    0x2190, 0x2191, 0x2192, 0x2193, 0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022,
    0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5, 0x2135, 0x2111, 0x211C, 0x2118,
    0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4,
    0x21D0, 0x21D1, 0x21D2, 0x21D3, 0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C,
    0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA, 0x0020, 0x232A, 0x222B, 0x2320,
    0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0x0020};

bool IsSymbolFont(const Font& font) {
  return SameText(font.face, "symbol");
}

uint32_t SymbolChar(uint32_t c) {
  if (c >= 0x20 && c < 0x80) return kSymbolLow[c - 0x20];
  if (c >= 0xA0 && c <= 0xFF) return kSymbolHigh[c - 0xA0];
  return c;
}

uint32_t AnsiChar(uint8_t c) {
  if (c >= 0x80 && c < 0xA0) return kCp1252High[c - 0x80] ? kCp1252High[c - 0x80] : 0x20;
  return c;
}

// Control characters draw nothing but keep their advance.
uint32_t Printable(uint32_t c) { return c < 0x20 ? 0x20 : c; }

}  // namespace

std::string DrawingFace(const Font& font) {
  // Symbol text has been turned into Unicode already; a Unicode face draws it (the Symbol
  // face of the system keeps its own encoding).
  if (font.face.empty() || IsSymbolFont(font)) return IsSymbolFont(font) ? "serif" : "sans-serif";
  return font.face;
}

std::vector<uint32_t> DecodeAnsiText(const uint8_t* text, size_t n, const Font& font) {
  std::vector<uint32_t> out;
  out.reserve(n);
  bool symbol = IsSymbolFont(font);
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = symbol ? SymbolChar(text[i]) : AnsiChar(text[i]);
    out.push_back(Printable(c));
  }
  return out;
}

std::vector<uint32_t> DecodeUtf16Text(const uint8_t* text, size_t n, const Font& font) {
  std::vector<uint32_t> out;
  out.reserve(n);
  bool symbol = IsSymbolFont(font);
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = uint32_t(text[2 * i]) | (uint32_t(text[2 * i + 1]) << 8);
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n) {
      uint32_t lo = uint32_t(text[2 * i + 2]) | (uint32_t(text[2 * i + 3]) << 8);
      if (lo >= 0xDC00 && lo < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
        ++i;
        // One advance per UTF-16 unit: the pair's second advance is dropped by the caller's
        // indexing, which is close enough for the rare characters outside the BMP.
      }
    }
    // Symbol fonts address their glyphs through the private-use range F020 to F0FF.
    if (symbol) {
      if (c >= 0xF020 && c <= 0xF0FF) c = SymbolChar(c - 0xF000);
      else if (c < 0x100) c = SymbolChar(c);
    }
    out.push_back(Printable(c));
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Drawing text

namespace {

std::string Utf8(uint32_t c) {
  std::string s;
  if (c == 0 || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
  if (c < 0x80) {
    s += char(c);
  } else if (c < 0x800) {
    s += char(0xC0 | (c >> 6));
    s += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += char(0xE0 | (c >> 12));
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
  } else {
    s += char(0xF0 | (c >> 18));
    s += char(0x80 | ((c >> 12) & 0x3F));
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
  }
  return s;
}

}  // namespace

void Canvas::Text(Point ref, const TextRun& run, uint32_t options, const double* rect) {
  const Affine m = LogicalToOutput();
  const DcState& s = state_;
  constexpr uint32_t kOpaque = 0x0002, kClipped = 0x0004, kGlyphIndex = 0x0010;
  Path rectPath;
  if (rect != nullptr) AddMappedRect(rectPath, m, rect[0], rect[1], rect[2], rect[3]);
  const bool updateCp = (s.textAlign & 1) != 0;
  if (updateCp) ref = s.cp;
  Point origin = Map(m, ref);
  if (cr_ == nullptr) {
    if (!run.chars.empty()) MeasurePoint(origin);
    if (rect != nullptr && (options & kOpaque)) Measure(rectPath);
    return;
  }
  if (pathOpen_) return;
  if (rect != nullptr && (options & kOpaque) && Spend(rectPath, 1)) {
    cairo_save(cr_);
    SetRgb(cr_, Resolve(s.bkColor));
    SetCairoPath(rectPath);
    cairo_fill(cr_);
    cairo_restore(cr_);
    ++stats_.drawn;
  }
  if (run.chars.empty() || (options & kGlyphIndex)) return;

  // The font at its size on the picture.
  const Font& font = s.font;
  double yScale = Length(m.ApplyVector({0, 1})), xScale = Length(m.ApplyVector({1, 0}));
  double height = std::fabs(font.height) * yScale;
  if (font.height == 0) height = 12 * Length(base_.ApplyVector({0, 1}));
  if (!std::isfinite(height) || height < 0.5 || height > 20000) return;
  // Each glyph costs at least a small square, so that long runs of tiny text are bounded too.
  if (!SpendArea(double(run.chars.size()) * (height * height + 1024))) return;
  cairo_save(cr_);
  std::string face = DrawingFace(font);
  cairo_select_font_face(cr_, face.c_str(),
                         font.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         font.weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr_, 100);
  cairo_font_extents_t fe;
  cairo_font_extents(cr_, &fe);
  double cell = (fe.ascent + fe.descent) / 100;
  double em = font.height > 0 && cell > 0.1 ? height / cell : height;
  double sx = 1;
  if (font.width != 0) {
    cairo_text_extents_t xe;
    cairo_text_extents(cr_, "x", &xe);
    double average = xe.x_advance / 100 * em;
    double wanted = std::fabs(font.width) * xScale;
    if (average > 0 && std::isfinite(wanted)) sx = std::clamp(wanted / average, 0.1, 10.0);
  }
  cairo_matrix_t fm;
  cairo_matrix_init_scale(&fm, em * sx, em);
  cairo_set_font_matrix(cr_, &fm);
  cairo_font_extents(cr_, &fe);

  // Positions along the baseline: the file's advances when it gives them.
  std::vector<std::string> glyphs;
  glyphs.reserve(run.chars.size());
  for (uint32_t c : run.chars) glyphs.push_back(Utf8(c));
  std::vector<double> pos(glyphs.size() + 1, 0);
  double extra = s.charExtra * xScale;
  if (!run.dx.empty()) {
    for (size_t i = 0; i < glyphs.size(); ++i)
      pos[i + 1] = pos[i] + (i < run.dx.size() ? run.dx[i] * xScale : 0);
  } else {
    for (size_t i = 0; i < glyphs.size(); ++i) {
      cairo_text_extents_t te;
      cairo_text_extents(cr_, glyphs[i].c_str(), &te);
      pos[i + 1] = pos[i] + te.x_advance + extra;
    }
  }
  double total = pos.back();
  double x0 = 0;
  switch (s.textAlign & 6) {
    case 2: x0 = -total; break;      // TA_RIGHT
    case 6: x0 = -total / 2; break;  // TA_CENTER
    default: break;
  }
  double y0 = 0;
  switch (s.textAlign & 24) {
    case 0: y0 = fe.ascent; break;     // TA_TOP
    case 8: y0 = -fe.descent; break;   // TA_BOTTOM
    default: break;                    // TA_BASELINE
  }
  if (rect != nullptr && (options & kClipped)) {
    SetCairoPath(rectPath);
    cairo_clip(cr_);
  }
  // The escapement turns counter-clockwise as seen on the picture, unless the mapping mirrors
  // one axis: then it turns with the logical axes. The glyphs themselves stay upright.
  double angle = -font.escapement / 10.0 * kPi / 180.0;
  if (m.a * m.d - m.b * m.c < 0) angle = -angle;
  // A world transform that turns the picture turns its text with it.
  const Affine& w = s.world;
  if (std::fabs(w.b) > 1e-9 || std::fabs(w.c) > 1e-9) {
    Point base = m.ApplyVector({1, 0});
    angle += std::atan2(base.y, base.x);
  }
  cairo_translate(cr_, origin.x, origin.y);
  cairo_rotate(cr_, angle);
  if (s.bkMode == 2 && !(options & kOpaque)) {
    SetRgb(cr_, Resolve(s.bkColor));
    cairo_rectangle(cr_, x0, y0 - fe.ascent, total, fe.ascent + fe.descent);
    cairo_fill(cr_);
  }
  uint32_t rgb = Resolve(s.textColor);
  SetRgb(cr_, rgb);
  if (run.dx.empty() && extra == 0) {
    std::string all;
    for (const std::string& g : glyphs) all += g;
    cairo_move_to(cr_, x0, y0);
    cairo_show_text(cr_, all.c_str());
  } else {
    for (size_t i = 0; i < glyphs.size(); ++i) {
      // A glyph much wider than the advance the file gives it (the file's font was narrower)
      // is narrowed to its place rather than overlapping its neighbours.
      double room = pos[i + 1] - pos[i];
      cairo_text_extents_t te;
      cairo_text_extents(cr_, glyphs[i].c_str(), &te);
      if (!run.dx.empty() && room > 0 && te.x_advance > room * 1.15) {
        cairo_save(cr_);
        cairo_translate(cr_, x0 + pos[i], y0);
        cairo_scale(cr_, room / te.x_advance, 1);
        cairo_move_to(cr_, 0, 0);
        cairo_show_text(cr_, glyphs[i].c_str());
        cairo_restore(cr_);
        continue;
      }
      cairo_move_to(cr_, x0 + pos[i], y0);
      cairo_show_text(cr_, glyphs[i].c_str());
    }
  }
  double thick = std::max(1.0, em / 14);
  if (font.underline) {
    cairo_rectangle(cr_, x0, y0 + em * 0.1, total, thick);
    cairo_fill(cr_);
  }
  if (font.strikeout) {
    cairo_rectangle(cr_, x0, y0 - fe.ascent * 0.3, total, thick);
    cairo_fill(cr_);
  }
  cairo_restore(cr_);
  ++stats_.drawn;
  if (updateCp) {
    Affine inv;
    if (m.Invert(inv)) {
      Point adv{total * std::cos(angle), total * std::sin(angle)};
      Point d = inv.ApplyVector(adv);
      state_.cp = {state_.cp.x + d.x, state_.cp.y + d.y};
    }
  }
}

}  // namespace metafile
