// Enhanced metafile records played onto the canvas. Every record is type, size, then fields at
// fixed offsets from the record's start; every field read is bounded by the record's size.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "image/image_codec.h"
#include "image/metafile/metafile_canvas.h"

namespace metafile {

namespace {

constexpr size_t kMaxHandles = 65536;

struct Rec {
  const uint8_t* p;
  size_t n;  // bytes, type and size included
  bool Has(size_t bytes) const { return bytes <= n; }
  int32_t I(size_t off) const { return off + 4 <= n ? int32_t(GetLE32(p + off)) : 0; }
  uint32_t U(size_t off) const { return off + 4 <= n ? GetLE32(p + off) : 0; }
  int16_t S(size_t off) const { return off + 2 <= n ? int16_t(GetLE16(p + off)) : 0; }
  float F(size_t off) const {
    uint32_t v = U(off);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
  }
  // A block of `size` bytes at `off` inside the record.
  bool Block(uint64_t off, uint64_t size) const { return off <= n && size <= n - off; }
};

std::string Utf16ToUtf8(const uint8_t* s, size_t units) {
  std::string out;
  for (size_t i = 0; i < units; ++i) {
    uint32_t c = GetLE16(s + 2 * i);
    if (c == 0) break;
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c >= 0xD800 && c < 0xE000) {
      out += '?';
    } else {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

class EmfPlayer {
 public:
  EmfPlayer(Canvas& canvas, int handles) : c_(canvas) {
    objects_.resize(size_t(std::clamp(handles, 1, int(kMaxHandles))));
  }

  void Play(const uint8_t* data, size_t size) {
    size_t pos = 0;
    while (pos + 8 <= size) {
      uint32_t type = GetLE32(data + pos);
      uint32_t bytes = GetLE32(data + pos + 4);
      if (bytes < 8 || bytes > size - pos) break;  // a record past the data ends the playback
      Rec r{data + pos, bytes};
      if (type == 14) {  // EMR_EOF
        ++c_.Stats().played[type];
        break;
      }
      if (c_.Exhausted()) break;
      if (Record(type, r)) ++c_.Stats().played[type];
      else ++c_.Stats().skipped[type];
      pos += bytes;
    }
  }

 private:
  Point PL(const Rec& r, size_t off) { return {double(r.I(off)), double(r.I(off + 4))}; }

  GdiObject* Slot(uint32_t index, bool create) {
    if (index == 0 || index >= kMaxHandles) return nullptr;
    if (index >= objects_.size()) {
      if (!create) return nullptr;
      objects_.resize(index + 1);
    }
    return &objects_[index];
  }

  void Select(uint32_t index) {
    DcState& s = c_.State();
    if (index & 0x80000000u) {
      uint32_t stock = index & 0x7FFFFFFF;
      if (stock <= 5 || stock == 18) s.brush = c_.StockBrush(int(stock));
      else if (stock <= 8 || stock == 19) s.pen = c_.StockPen(int(stock));
      else if (stock >= 10 && stock <= 17 && stock != 15) s.font = Font{};
      else if (stock == 15) s.palette = Palette{};
      return;
    }
    GdiObject* o = Slot(index, false);
    if (o == nullptr) return;
    switch (o->kind) {
      case GdiObject::PenObj: s.pen = o->pen; break;
      case GdiObject::BrushObj: s.brush = o->brush; break;
      case GdiObject::FontObj: s.font = o->font; break;
      case GdiObject::PaletteObj: s.palette = o->palette; break;
      default: break;
    }
  }

  // Points of a poly record: count at 24, points at 28 (32-bit or 16-bit pairs).
  std::vector<Point> Points(const Rec& r, size_t off, uint64_t count, bool small) {
    size_t each = small ? 4 : 8;
    uint64_t room = r.n > off ? (r.n - off) / each : 0;
    count = std::min(count, room);
    std::vector<Point> pts;
    pts.reserve(size_t(count));
    for (uint64_t i = 0; i < count; ++i) {
      size_t o = off + size_t(i) * each;
      if (small) pts.push_back({double(r.S(o)), double(r.S(o + 2))});
      else pts.push_back({double(r.I(o)), double(r.I(o + 4))});
    }
    return pts;
  }

  std::vector<std::vector<Point>> PolyPoints(const Rec& r, bool small) {
    std::vector<std::vector<Point>> out;
    uint64_t polys = r.U(24);
    if (!r.Block(32, polys * 4)) return out;
    size_t off = 32 + size_t(polys) * 4;
    size_t each = small ? 4 : 8;
    for (uint64_t i = 0; i < polys; ++i) {
      uint64_t k = r.U(32 + size_t(i) * 4);
      if (!r.Block(off, k * each)) break;
      out.push_back(Points(r, off, k, small));
      off += size_t(k) * each;
    }
    return out;
  }

  // The rectangles of a RGNDATA block at `off`.
  std::vector<double> RegionRects(const Rec& r, size_t off, uint32_t cbData) {
    std::vector<double> rects;
    if (cbData < 32 || !r.Block(off, cbData)) return rects;
    uint64_t count = r.U(off + 8);
    count = std::min<uint64_t>(count, (cbData - 32) / 16);
    rects.reserve(size_t(count) * 4);
    for (uint64_t i = 0; i < count; ++i) {
      size_t o = off + 32 + size_t(i) * 16;
      for (int k = 0; k < 4; ++k) rects.push_back(r.I(o + 4 * k));
    }
    return rects;
  }

  // The DIB of a bitmap record: its header and colour table at offBmi, its bits at offBits.
  SurfaceRef Dib(const Rec& r, size_t fieldOffBmi, uint32_t usage, bool keepAlpha, bool* topDown) {
    uint32_t offBmi = r.U(fieldOffBmi), cbBmi = r.U(fieldOffBmi + 4);
    uint32_t offBits = r.U(fieldOffBmi + 8), cbBits = r.U(fieldOffBmi + 12);
    if (cbBmi < 12 || !r.Block(offBmi, cbBmi) || !r.Block(offBits, cbBits)) return nullptr;
    if (topDown) *topDown = GetLE32(r.p + offBmi) != 12 && cbBmi >= 12 && int32_t(GetLE32(r.p + offBmi + 8)) < 0;
    std::vector<uint8_t> joined(r.p + offBmi, r.p + offBmi + cbBmi);
    joined.insert(joined.end(), r.p + offBits, r.p + offBits + cbBits);
    return DecodeDibSurface(c_, joined.data(), joined.size(), cbBmi, usage == 1, c_.State().palette,
                            keepAlpha);
  }

  int DibRows(const Rec& r, size_t fieldOffBmi) {
    uint32_t offBmi = r.U(fieldOffBmi), cbBmi = r.U(fieldOffBmi + 4);
    if (cbBmi < 12 || !r.Block(offBmi, cbBmi)) return 0;
    if (GetLE32(r.p + offBmi) == 12) return int16_t(GetLE16(r.p + offBmi + 6));
    int32_t h = int32_t(GetLE32(r.p + offBmi + 8));
    return h < 0 ? -h : h;
  }

  void Text(const Rec& r, bool wide, size_t emrText) {
    if (!r.Has(emrText + 40)) return;
    Point ref = PL(r, emrText);
    uint32_t n = r.U(emrText + 8), offString = r.U(emrText + 12), options = r.U(emrText + 16);
    double rect[4];
    for (int i = 0; i < 4; ++i) rect[i] = r.I(emrText + 20 + 4 * i);
    uint32_t offDx = r.U(emrText + 36);
    bool hasRect = rect[0] != rect[2] && rect[1] != rect[3];
    TextRun run;
    uint64_t unit = wide ? 2 : 1;
    if (n != 0 && r.Block(offString, uint64_t(n) * unit)) {
      run.chars = wide ? DecodeUtf16Text(r.p + offString, n, c_.State().font)
                       : DecodeAnsiText(r.p + offString, n, c_.State().font);
      bool pdy = (options & 0x2000) != 0;
      uint64_t per = pdy ? 8 : 4;
      if (offDx != 0 && r.Block(offDx, uint64_t(n) * per)) {
        run.dx.reserve(n);
        for (uint32_t i = 0; i < n; ++i) run.dx.push_back(r.I(offDx + size_t(i) * size_t(per)));
        // Advances are per UTF-16 unit; characters joined from surrogate pairs took two.
        if (run.dx.size() > run.chars.size()) run.dx.resize(run.chars.size());
      }
    } else if (n != 0) {
      return;
    }
    c_.Text(ref, run, options, hasRect ? rect : nullptr);
  }

  void SmallText(const Rec& r) {
    if (!r.Has(36)) return;
    Point ref = PL(r, 8);
    uint32_t n = r.U(16), options = r.U(20);
    size_t off = 36;
    double rect[4];
    bool hasRect = !(options & 0x0100);  // ETO_NO_RECT
    if (hasRect) {
      if (!r.Has(52)) return;
      for (int i = 0; i < 4; ++i) rect[i] = r.I(36 + 4 * i);
      off = 52;
    }
    bool small = (options & 0x0200) != 0;  // ETO_SMALL_CHARS: 8-bit characters
    TextRun run;
    if (!r.Block(off, uint64_t(n) * (small ? 1 : 2))) return;
    run.chars = small ? DecodeAnsiText(r.p + off, n, c_.State().font)
                      : DecodeUtf16Text(r.p + off, n, c_.State().font);
    c_.Text(ref, run, options & ~0x0300u, hasRect ? rect : nullptr);
  }

  void GradientFill(const Rec& r) {
    uint64_t nVer = r.U(24), nTri = r.U(28);
    uint32_t mode = r.U(32);
    if (!r.Block(36, nVer * 16)) return;
    size_t items = 36 + size_t(nVer) * 16;
    uint64_t itemSize = mode == 2 ? 12 : 8;
    if (!r.Block(items, nTri * itemSize)) return;
    struct V {
      Point p;
      double rgb[3];
    };
    std::vector<V> v(static_cast<size_t>(nVer));
    for (size_t i = 0; i < v.size(); ++i) {
      size_t o = 36 + i * 16;
      v[i].p = PL(r, o);
      for (int k = 0; k < 3; ++k) v[i].rgb[k] = uint16_t(r.S(o + 8 + 2 * k)) / 65535.0;
    }
    for (uint64_t t = 0; t < nTri; ++t) {
      size_t o = items + size_t(t * itemSize);
      if (mode == 2) {
        uint32_t a = r.U(o), b = r.U(o + 4), c = r.U(o + 8);
        if (a >= v.size() || b >= v.size() || c >= v.size()) continue;
        const V* tri[3] = {&v[a], &v[b], &v[c]};
        Point pts[3];
        double rgb[3][3];
        for (int k = 0; k < 3; ++k) {
          pts[k] = tri[k]->p;
          std::memcpy(rgb[k], tri[k]->rgb, sizeof(rgb[k]));
        }
        c_.GouraudTriangle(pts, rgb);
      } else {
        uint32_t a = r.U(o), b = r.U(o + 4);
        if (a >= v.size() || b >= v.size()) continue;
        c_.GradientRect(v[a].p, v[b].p, v[a].rgb, v[b].rgb, mode == 1);
      }
    }
  }

  bool Record(uint32_t type, const Rec& r) {
    DcState& s = c_.State();
    switch (type) {
      case 1: return true;  // EMR_HEADER
      case 2: case 3: case 4: case 5: case 6:
      case 85: case 86: case 87: case 88: case 89: {
        bool small = type >= 85;
        uint32_t kind = small ? type - 83 : type;
        std::vector<Point> pts = Points(r, 28, r.U(24), small);
        switch (kind) {
          case 2: c_.PolyBezier(pts); break;
          case 3: c_.Polygon(pts); break;
          case 4: c_.Polyline(pts); break;
          case 5: c_.PolyBezierTo(pts); break;
          case 6: c_.PolylineTo(pts); break;
        }
        return true;
      }
      case 7: case 90: c_.PolyPolyline(PolyPoints(r, type == 90)); return true;
      case 8: case 91: c_.PolyPolygon(PolyPoints(r, type == 91)); return true;
      case 56: case 92: {  // POLYDRAW, POLYDRAW16
        bool small = type == 92;
        uint64_t count = r.U(24);
        size_t each = small ? 4 : 8;
        if (!r.Block(28, count * each + count)) return false;
        std::vector<Point> pts = Points(r, 28, count, small);
        const uint8_t* t = r.p + 28 + size_t(count) * each;
        c_.PolyDraw(pts, std::vector<uint8_t>(t, t + count));
        return true;
      }
      case 9: c_.SetWindowExt(PL(r, 8)); return true;
      case 10: c_.SetWindowOrg(PL(r, 8)); return true;
      case 11: c_.SetViewportExt(PL(r, 8)); return true;
      case 12: c_.SetViewportOrg(PL(r, 8)); return true;
      case 13: case 16: case 28: case 52: case 98: case 115: return true;  // no effect here
      case 15: c_.SetPixel(PL(r, 8), r.U(16)); return true;
      case 17: c_.SetMapMode(r.I(8)); return true;
      case 18: s.bkMode = r.I(8); return true;
      case 19: s.polyFillMode = r.I(8); return true;
      case 20: s.rop2 = r.I(8); return true;
      case 21: s.stretchMode = r.I(8); return true;
      case 22: s.textAlign = r.I(8); return true;
      case 24: s.textColor = r.U(8); return true;
      case 25: s.bkColor = r.U(8); return true;
      case 26: c_.OffsetClip(r.I(8), r.I(12)); return true;
      case 27: c_.MoveTo(PL(r, 8)); return true;
      case 29: c_.ExcludeClipRect(r.I(8), r.I(12), r.I(16), r.I(20)); return true;
      case 30: c_.IntersectClipRect(r.I(8), r.I(12), r.I(16), r.I(20)); return true;
      case 31: case 32: {  // SCALEVIEWPORTEXTEX, SCALEWINDOWEXTEX
        double xn = r.I(8), xd = r.I(12), yn = r.I(16), yd = r.I(20);
        if (xn == 0 || xd == 0 || yn == 0 || yd == 0) return true;
        if (type == 31) c_.SetViewportExt({s.vpExt.x * xn / xd, s.vpExt.y * yn / yd});
        else c_.SetWindowExt({s.winExt.x * xn / xd, s.winExt.y * yn / yd});
        return true;
      }
      case 33: c_.SaveDC(); return true;
      case 34: c_.RestoreDC(r.I(8)); return true;
      case 35: case 36: {  // SETWORLDTRANSFORM, MODIFYWORLDTRANSFORM
        if (!r.Has(32)) return false;
        Affine x{r.F(8), r.F(12), r.F(16), r.F(20), r.F(24), r.F(28)};
        bool finite = std::isfinite(x.a) && std::isfinite(x.b) && std::isfinite(x.c) &&
                      std::isfinite(x.d) && std::isfinite(x.e) && std::isfinite(x.f);
        uint32_t mode = type == 35 ? 4 : r.U(32);
        if (mode == 1) {
          s.world = Affine{};
          return true;
        }
        if (!finite) return false;
        if (mode == 2) s.world = x.Then(s.world);
        else if (mode == 3) s.world = s.world.Then(x);
        else if (mode == 4) s.world = x;
        else return false;
        return true;
      }
      case 37: Select(r.U(8)); return true;
      case 48: Select(r.U(8)); return true;
      case 40: {
        GdiObject* o = Slot(r.U(8), false);
        if (o != nullptr) *o = GdiObject{};
        return true;
      }
      case 38: {  // CREATEPEN
        GdiObject* o = Slot(r.U(8), true);
        if (o == nullptr) return false;
        *o = GdiObject{};
        o->kind = GdiObject::PenObj;
        o->pen.style = r.I(12) & 0xFFFF;
        o->pen.width = r.I(16);
        o->pen.cosmetic = o->pen.width <= 0;
        o->pen.color = r.U(24);
        return true;
      }
      case 95: {  // EXTCREATEPEN
        GdiObject* o = Slot(r.U(8), true);
        if (o == nullptr || !r.Has(52)) return false;
        *o = GdiObject{};
        o->kind = GdiObject::PenObj;
        uint32_t style = r.U(28);
        o->pen.style = int(style & 0xFFFF);
        o->pen.width = r.U(32);
        o->pen.cosmetic = (style & 0x000F0000u) == 0 || o->pen.width <= 0;  // PS_COSMETIC
        o->pen.color = r.U(40);
        if (r.U(36) == 1) o->pen.style = (o->pen.style & ~0xF) | 5;  // BS_NULL brush
        uint32_t entries = r.U(48);
        if ((style & 0xF) == 7 && r.Block(52, uint64_t(entries) * 4)) {
          for (uint32_t i = 0; i < std::min<uint32_t>(entries, 64); ++i)
            o->pen.userDashes.push_back(r.U(52 + 4 * i));
        }
        return true;
      }
      case 39: {  // CREATEBRUSHINDIRECT
        GdiObject* o = Slot(r.U(8), true);
        if (o == nullptr) return false;
        *o = GdiObject{};
        o->kind = GdiObject::BrushObj;
        o->brush.style = r.I(12);
        o->brush.color = r.U(16);
        o->brush.hatch = r.I(20);
        return true;
      }
      case 93: case 94: {  // CREATEMONOBRUSH, CREATEDIBPATTERNBRUSHPT
        GdiObject* o = Slot(r.U(8), true);
        if (o == nullptr) return false;
        *o = GdiObject{};
        o->kind = GdiObject::BrushObj;
        o->brush.style = 5;
        o->brush.color = 0x808080;
        o->brush.pattern = Dib(r, 16, r.U(12), false, nullptr);
        if (o->brush.pattern) {
          cairo_surface_t* ps = o->brush.pattern.get();
          uint64_t bytes = uint64_t(cairo_image_surface_get_stride(ps)) *
                           uint64_t(cairo_image_surface_get_height(ps));
          if (!c_.ChargePattern(bytes)) o->brush.pattern.reset();
        }
        if (!o->brush.pattern) o->brush.style = 0;
        return true;
      }
      case 82: {  // EXTCREATEFONTINDIRECTW
        GdiObject* o = Slot(r.U(8), true);
        if (o == nullptr || !r.Has(40)) return false;
        *o = GdiObject{};
        o->kind = GdiObject::FontObj;
        Font& f = o->font;
        f.height = r.I(12);
        f.width = r.I(16);
        f.escapement = r.I(20);
        f.weight = r.I(28);
        f.italic = r.p[32] != 0;
        f.underline = r.p[33] != 0;
        f.strikeout = r.p[34] != 0;
        f.charset = r.p[35];
        size_t units = std::min<size_t>(32, (r.n - 40) / 2);
        f.face = Utf16ToUtf8(r.p + 40, units);
        return true;
      }
      case 49: {  // CREATEPALETTE
        GdiObject* o = Slot(r.U(8), true);
        if (o == nullptr || !r.Has(16)) return false;
        *o = GdiObject{};
        o->kind = GdiObject::PaletteObj;
        size_t count = std::min<size_t>({uint16_t(r.S(14)), (r.n - 16) / 4, kMaxPaletteEntries});
        for (size_t i = 0; i < count; ++i) {
          const uint8_t* e = r.p + 16 + 4 * i;
          o->palette.entries.push_back(uint32_t(e[0]) | (uint32_t(e[1]) << 8) | (uint32_t(e[2]) << 16));
        }
        return true;
      }
      case 50: {  // SETPALETTEENTRIES
        GdiObject* o = Slot(r.U(8), false);
        if (o == nullptr || o->kind != GdiObject::PaletteObj || !r.Has(20)) return false;
        uint64_t start = r.U(12), count = std::min<uint64_t>(r.U(16), (r.n - 20) / 4);
        for (uint64_t i = 0; i < count && start + i < o->palette.entries.size(); ++i) {
          const uint8_t* e = r.p + 20 + 4 * size_t(i);
          o->palette.entries[size_t(start + i)] =
              uint32_t(e[0]) | (uint32_t(e[1]) << 8) | (uint32_t(e[2]) << 16);
        }
        return true;
      }
      case 41: {  // ANGLEARC
        if (!r.Has(28)) return false;
        c_.AngleArc(PL(r, 8), r.U(16), r.F(20), r.F(24));
        return true;
      }
      case 42: c_.Ellipse(r.I(8), r.I(12), r.I(16), r.I(20)); return true;
      case 43: c_.Rectangle(r.I(8), r.I(12), r.I(16), r.I(20)); return true;
      case 44: c_.RoundRect(r.I(8), r.I(12), r.I(16), r.I(20), r.I(24), r.I(28)); return true;
      case 45: case 46: case 47: case 55: {  // ARC, CHORD, PIE, ARCTO
        if (!r.Has(40)) return false;
        Canvas::ArcKind kind = type == 45   ? Canvas::ArcKind::Arc
                               : type == 46 ? Canvas::ArcKind::Chord
                               : type == 47 ? Canvas::ArcKind::Pie
                                            : Canvas::ArcKind::ArcTo;
        c_.ArcShape(kind, r.I(8), r.I(12), r.I(16), r.I(20), PL(r, 24), PL(r, 32));
        return true;
      }
      case 54: c_.LineTo(PL(r, 8)); return true;
      case 57: s.clockwise = r.I(8) == 2; return true;
      case 58: {  // SETMITERLIMIT: an integer, though some writers store a float
        uint32_t v = r.U(8);
        double limit = v <= 1000 ? double(v) : double(r.F(8));
        if (std::isfinite(limit) && limit >= 1) s.miterLimit = limit;
        return true;
      }
      case 59: c_.BeginPath(); return true;
      case 60: c_.EndPath(); return true;
      case 61: c_.CloseFigure(); return true;
      case 62: c_.FillPath(); return true;
      case 63: c_.StrokeAndFillPath(); return true;
      case 64: c_.StrokePath(); return true;
      case 65: case 66: return true;  // FLATTENPATH, WIDENPATH: curves are kept as they are
      case 67: c_.SelectClipPath(r.I(8)); return true;
      case 68: c_.AbortPath(); return true;
      case 71: {  // FILLRGN
        GdiObject* o = Slot(r.U(28), false);
        Brush brush = o != nullptr && o->kind == GdiObject::BrushObj ? o->brush : s.brush;
        if (r.U(28) & 0x80000000u) brush = c_.StockBrush(int(r.U(28) & 0x7FFFFFFF));
        c_.FillLogicalRects(RegionRects(r, 32, r.U(24)), brush);
        return true;
      }
      case 74: c_.FillLogicalRects(RegionRects(r, 28, r.U(24)), s.brush); return true;  // PAINTRGN
      case 75: {  // EXTSELECTCLIPRGN: the region is in device units
        uint32_t cb = r.U(8);
        int mode = r.I(12);
        std::vector<double> rects = RegionRects(r, 16, cb);
        Affine d = c_.DeviceToOutput();
        for (size_t i = 0; i + 3 < rects.size(); i += 4) {
          Point a = d.Apply({rects[i], rects[i + 1]}), b = d.Apply({rects[i + 2], rects[i + 3]});
          rects[i] = std::min(a.x, b.x);
          rects[i + 1] = std::min(a.y, b.y);
          rects[i + 2] = std::max(a.x, b.x);
          rects[i + 3] = std::max(a.y, b.y);
        }
        if (cb == 0 && mode == 5) c_.ResetClip();
        else c_.SelectClipRects(rects, mode);
        return true;
      }
      case 76: case 77: case 78: case 114: case 116: {
        // BITBLT, STRETCHBLT, MASKBLT (mask not used), ALPHABLEND, TRANSPARENTBLT
        if (!r.Has(100)) return false;
        double dx = r.I(24), dy = r.I(28), dw = r.I(32), dh = r.I(36);
        uint32_t rop = r.U(40);
        double sx = r.I(44), sy = r.I(48);
        uint32_t usage = r.U(80);
        if (r.U(88) == 0) {  // no source bitmap: a pattern operation
          if (type == 76 || type == 77 || type == 78) c_.PatBlt(dx, dy, dw, dh, rop);
          return true;
        }
        bool stretch = type == 77 || type == 114 || type == 116;
        double sw = stretch ? r.I(100) : dw, sh = stretch ? r.I(104) : dh;
        if (stretch && !r.Has(108)) return false;
        bool alpha = type == 114 && (r.p[43] & 1);  // AC_SRC_ALPHA
        SurfaceRef src = Dib(r, 84, usage, alpha, nullptr);
        if (!src) return false;
        if (type == 114) {
          c_.AlphaBitmap(src.get(), sx, sy, sw, sh, dx, dy, dw, dh, r.p[42] / 255.0);
        } else {
          int key = -1;
          if (type == 116) {
            uint32_t c = c_.Resolve(rop);
            key = int(c);
            rop = 0x00CC0020;
          }
          c_.Bitmap(src.get(), sx, sy, sw, sh, dx, dy, dw, dh, type == 78 ? 0x00CC0020 : rop, false, key);
        }
        return true;
      }
      case 80: case 81: {  // SETDIBITSTODEVICE, STRETCHDIBITS
        if (!r.Has(type == 81 ? 80 : 76)) return false;
        double dx = r.I(24), dy = r.I(28), sx = r.I(32), sy = r.I(36);
        double sw = r.I(40), sh = r.I(44);
        uint32_t usage = r.U(64);
        uint32_t rop = type == 81 ? r.U(68) : 0x00CC0020;
        double dw = type == 81 ? r.I(72) : sw, dh = type == 81 ? r.I(76) : sh;
        if (r.U(52) == 0) {
          c_.PatBlt(dx, dy, dw, dh, rop);
          return true;
        }
        bool topDown = false;
        SurfaceRef src = Dib(r, 48, usage, false, &topDown);
        if (!src) return false;
        // The source rectangle of a bottom-up bitmap is counted from its bottom row.
        if (!topDown) sy = DibRows(r, 48) - sy - sh;
        c_.Bitmap(src.get(), sx, sy, sw, sh, dx, dy, dw, dh, rop);
        return true;
      }
      case 83: Text(r, false, 36); return true;
      case 84: Text(r, true, 36); return true;
      case 108: SmallText(r); return true;
      case 118: GradientFill(r); return true;
      default:
        return false;
    }
  }

  Canvas& c_;
  std::vector<GdiObject> objects_;
};

}  // namespace

void PlayEmfRecords(const uint8_t* data, size_t size, Canvas& canvas, int handleCount) {
  EmfPlayer player(canvas, handleCount);
  player.Play(data, size);
}

}  // namespace metafile
