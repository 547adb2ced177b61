// Windows metafile (16-bit) records played onto the canvas. Parameters are 16-bit words, most
// of them stored in reverse order (y before x, bottom-right before top-left).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "image/image_codec.h"
#include "image/metafile/metafile_canvas.h"

namespace metafile {

namespace {

constexpr size_t kMaxObjects = 65535;

// A record's parameter words, every access bounded by the record.
struct Params {
  const uint8_t* p;
  size_t n;  // bytes
  size_t Words() const { return n / 2; }
  bool Has(size_t words) const { return words * 2 <= n; }
  int16_t S(size_t i) const { return Has(i + 1) ? int16_t(GetLE16(p + 2 * i)) : 0; }
  uint16_t U(size_t i) const { return Has(i + 1) ? GetLE16(p + 2 * i) : 0; }
  uint32_t U32(size_t i) const { return uint32_t(U(i)) | (uint32_t(U(i + 1)) << 16); }
};

std::string Latin1ToUtf8(const uint8_t* s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n && s[i] != 0; ++i) {
    uint8_t c = s[i];
    if (c < 0x80) {
      out += char(c);
    } else {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool DibTopDown(const uint8_t* dib, size_t n) {
  if (n < 12) return false;
  uint32_t hs = GetLE32(dib);
  if (hs == 12) return false;
  return int32_t(GetLE32(dib + 8)) < 0;
}

int DibHeight(const uint8_t* dib, size_t n) {
  if (n < 12) return 0;
  uint32_t hs = GetLE32(dib);
  if (hs == 12) return int16_t(GetLE16(dib + 6));
  int32_t h = int32_t(GetLE32(dib + 8));
  return h < 0 ? -h : h;
}

class WmfPlayer {
 public:
  WmfPlayer(Canvas& canvas, int objectCount) : c_(canvas) {
    size_t n = size_t(std::clamp(objectCount, 0, int(kMaxObjects)));
    objects_.resize(n);
  }

  void Play(const uint8_t* data, size_t size) {
    if (size < 18) return;
    size_t pos = size_t(GetLE16(data + 2)) * 2;  // header size in words
    if (pos < 18) pos = 18;
    while (pos + 6 <= size) {
      uint32_t words = GetLE32(data + pos);
      uint16_t fn = GetLE16(data + pos + 4);
      if (words < 3) break;
      uint64_t bytes = uint64_t(words) * 2;
      if (bytes > size - pos) break;  // a record that runs past the data ends the playback
      if (fn == 0x0000) break;        // META_EOF
      Params prm{data + pos + 6, size_t(bytes) - 6};
      if (c_.Exhausted()) break;
      if (Record(fn, prm, words)) ++c_.Stats().played[fn];
      else ++c_.Stats().skipped[fn];
      pos += size_t(bytes);
    }
  }

 private:
  Point P(const Params& r, size_t yIndex) { return {double(r.S(yIndex + 1)), double(r.S(yIndex))}; }

  void AddObject(const GdiObject& obj) {
    // The object goes into the lowest free slot of the table.
    while (firstFree_ < objects_.size() && objects_[firstFree_].kind != GdiObject::None) ++firstFree_;
    if (firstFree_ == objects_.size()) {
      if (objects_.size() >= kMaxObjects) return;
      objects_.emplace_back();
    }
    objects_[firstFree_] = obj;
    if (objects_[firstFree_].kind == GdiObject::None) objects_[firstFree_].kind = GdiObject::RegionObj;
    ++firstFree_;
  }

  void Select(uint16_t index) {
    if (index >= objects_.size()) return;
    const GdiObject& o = objects_[index];
    DcState& s = c_.State();
    switch (o.kind) {
      case GdiObject::PenObj: s.pen = o.pen; break;
      case GdiObject::BrushObj: s.brush = o.brush; break;
      case GdiObject::FontObj: s.font = o.font; break;
      case GdiObject::PaletteObj: s.palette = o.palette; break;
      case GdiObject::RegionObj: c_.ResetClip(); break;
      default: break;
    }
  }

  void Delete(uint16_t index) {
    if (index >= objects_.size()) return;
    objects_[index] = GdiObject{};
    firstFree_ = std::min(firstFree_, size_t(index));
  }

  std::vector<Point> Points(const Params& r, size_t firstWord, size_t count) {
    std::vector<Point> pts;
    count = std::min(count, (r.Words() > firstWord ? r.Words() - firstWord : 0) / 2);
    pts.reserve(count);
    for (size_t i = 0; i < count; ++i)
      pts.push_back({double(r.S(firstWord + 2 * i)), double(r.S(firstWord + 2 * i + 1))});
    return pts;
  }

  // A DIB of a bitmap record, drawn from its source rectangle into the destination rectangle.
  void DrawDib(const Params& r, size_t dibWord, bool paletteIndices, double sx, double sy, double sw,
               double sh, double dx, double dy, double dw, double dh, uint32_t rop,
               bool bottomUpSource) {
    if (!r.Has(dibWord)) return;
    const uint8_t* dib = r.p + dibWord * 2;
    size_t n = r.n - dibWord * 2;
    SurfaceRef s = DecodeDibSurface(c_, dib, n, 0, paletteIndices, c_.State().palette, false);
    if (!s) return;
    if (bottomUpSource && !DibTopDown(dib, n)) sy = DibHeight(dib, n) - sy - sh;
    c_.Bitmap(s.get(), sx, sy, sw, sh, dx, dy, dw, dh, rop);
  }

  void Text(Point ref, const uint8_t* s, size_t n, uint16_t options, const double* rect,
            const Params& r, size_t dxOffset) {
    TextRun run;
    run.chars = DecodeAnsiText(s, n, c_.State().font);
    if (dxOffset != 0 && dxOffset + n * 2 <= r.n) {
      run.dx.reserve(n);
      for (size_t i = 0; i < n; ++i) run.dx.push_back(int16_t(GetLE16(r.p + dxOffset + 2 * i)));
    }
    c_.Text(ref, run, options, rect);
  }

  bool Record(uint16_t fn, const Params& r, uint32_t recordWords) {
    DcState& s = c_.State();
    switch (fn) {
      case 0x0201: s.bkColor = r.U32(0); return true;               // SETBKCOLOR
      case 0x0102: s.bkMode = r.U(0); return true;                  // SETBKMODE
      case 0x0104: s.rop2 = r.U(0); return true;                    // SETROP2
      case 0x0106: s.polyFillMode = r.U(0); return true;            // SETPOLYFILLMODE
      case 0x0107: s.stretchMode = r.U(0); return true;             // SETSTRETCHBLTMODE
      case 0x0108: s.charExtra = r.S(0); return true;               // SETTEXTCHAREXTRA
      case 0x0209: s.textColor = r.U32(0); return true;             // SETTEXTCOLOR
      case 0x012E: s.textAlign = r.U(0); return true;               // SETTEXTALIGN
      case 0x0105:                                                  // SETRELABS
      case 0x0231:                                                  // SETMAPPERFLAGS
      case 0x0035:                                                  // REALIZEPALETTE
        return true;
      case 0x0103:  // SETMAPMODE: the picture's window is mapped onto the output whatever it says
        return true;
      case 0x020B: c_.SetWindowOrg(P(r, 0)); return true;           // SETWINDOWORG
      case 0x020C: c_.SetWindowExt(P(r, 0)); return true;           // SETWINDOWEXT
      case 0x020F: {                                                // OFFSETWINDOWORG
        Point d = P(r, 0);
        s.winOrg = {s.winOrg.x + d.x, s.winOrg.y + d.y};
        return true;
      }
      case 0x0410: {                                                // SCALEWINDOWEXT
        double yd = r.S(0), yn = r.S(1), xd = r.S(2), xn = r.S(3);
        if (xd == 0 || yd == 0 || xn == 0 || yn == 0) return true;
        c_.SetWindowExt({s.winExt.x * xn / xd, s.winExt.y * yn / yd});
        return true;
      }
      case 0x0214: c_.MoveTo(P(r, 0)); return true;                 // MOVETO
      case 0x0213: c_.LineTo(P(r, 0)); return true;                 // LINETO
      case 0x0415:                                                  // EXCLUDECLIPRECT
        c_.ExcludeClipRect(r.S(3), r.S(2), r.S(1), r.S(0));
        return true;
      case 0x0416:                                                  // INTERSECTCLIPRECT
        c_.IntersectClipRect(r.S(3), r.S(2), r.S(1), r.S(0));
        return true;
      case 0x0220: c_.OffsetClip(r.S(1), r.S(0)); return true;      // OFFSETCLIPRGN
      case 0x0817:                                                  // ARC
      case 0x0830:                                                  // CHORD
      case 0x081A: {                                                // PIE
        if (!r.Has(8)) return false;
        Canvas::ArcKind kind = fn == 0x0817 ? Canvas::ArcKind::Arc
                               : fn == 0x0830 ? Canvas::ArcKind::Chord
                                              : Canvas::ArcKind::Pie;
        c_.ArcShape(kind, r.S(7), r.S(6), r.S(5), r.S(4), P(r, 2), P(r, 0));
        return true;
      }
      case 0x0418:                                                  // ELLIPSE
        if (!r.Has(4)) return false;
        c_.Ellipse(r.S(3), r.S(2), r.S(1), r.S(0));
        return true;
      case 0x041B:                                                  // RECTANGLE
        if (!r.Has(4)) return false;
        c_.Rectangle(r.S(3), r.S(2), r.S(1), r.S(0));
        return true;
      case 0x061C:                                                  // ROUNDRECT
        if (!r.Has(6)) return false;
        c_.RoundRect(r.S(5), r.S(4), r.S(3), r.S(2), r.S(1), r.S(0));
        return true;
      case 0x061D:                                                  // PATBLT
        if (!r.Has(6)) return false;
        c_.PatBlt(r.S(5), r.S(4), r.S(3), r.S(2), r.U32(0));
        return true;
      case 0x041F:                                                  // SETPIXEL
        if (!r.Has(4)) return false;
        c_.SetPixel({double(r.S(3)), double(r.S(2))}, r.U32(0));
        return true;
      case 0x001E: c_.SaveDC(); return true;                        // SAVEDC
      case 0x0127: c_.RestoreDC(r.Has(1) ? r.S(0) : -1); return true;  // RESTOREDC
      case 0x0324:                                                  // POLYGON
        c_.Polygon(Points(r, 1, r.U(0)));
        return true;
      case 0x0325:                                                  // POLYLINE
        c_.Polyline(Points(r, 1, r.U(0)));
        return true;
      case 0x0538: {                                                // POLYPOLYGON
        size_t count = r.U(0);
        if (!r.Has(1 + count)) return false;
        std::vector<std::vector<Point>> polys;
        size_t word = 1 + count;
        for (size_t i = 0; i < count; ++i) {
          size_t k = r.U(1 + i);
          if (!r.Has(word + 2 * k)) break;
          polys.push_back(Points(r, word, k));
          word += 2 * k;
        }
        c_.PolyPolygon(polys);
        return true;
      }
      case 0x0521: {                                                // TEXTOUT
        size_t n = r.U(0);
        size_t padded = (n + 1) & ~size_t(1);
        if (!r.Has(1 + padded / 2 + 2)) return false;
        size_t after = 1 + padded / 2;
        Point ref{double(r.S(after + 1)), double(r.S(after))};
        Text(ref, r.p + 2, n, 0, nullptr, r, 0);
        return true;
      }
      case 0x0A32: {                                                // EXTTEXTOUT
        if (!r.Has(4)) return false;
        Point ref{double(r.S(1)), double(r.S(0))};
        size_t n = r.U(2);
        uint16_t options = r.U(3);
        size_t off = 8;
        double rect[4];
        bool hasRect = (options & 0x0006) != 0;
        if (hasRect) {
          if (!r.Has(8)) return false;
          for (int i = 0; i < 4; ++i) rect[i] = r.S(4 + i);
          off += 8;
        }
        if (off + n > r.n) return false;
        size_t dxOff = off + ((n + 1) & ~size_t(1));
        Text(ref, r.p + off, n, options, hasRect ? rect : nullptr, r, dxOff);
        return true;
      }
      case 0x012D: Select(r.U(0)); return true;                     // SELECTOBJECT
      case 0x0234: Select(r.U(0)); return true;                     // SELECTPALETTE
      case 0x01F0: Delete(r.U(0)); return true;                     // DELETEOBJECT
      case 0x02FA: {                                                // CREATEPENINDIRECT
        GdiObject o;
        o.kind = GdiObject::PenObj;
        o.pen.style = r.U(0);
        o.pen.width = r.S(1);
        o.pen.cosmetic = o.pen.width <= 0;
        o.pen.color = r.U32(3);
        AddObject(o);
        return true;
      }
      case 0x02FC: {                                                // CREATEBRUSHINDIRECT
        GdiObject o;
        o.kind = GdiObject::BrushObj;
        o.brush.style = r.U(0);
        o.brush.color = r.U32(1);
        o.brush.hatch = r.U(3);
        AddObject(o);
        return true;
      }
      case 0x02FB: {                                                // CREATEFONTINDIRECT
        GdiObject o;
        o.kind = GdiObject::FontObj;
        Font& f = o.font;
        f.height = r.S(0);
        f.width = r.S(1);
        f.escapement = r.S(2);
        f.weight = r.S(4);
        if (r.n >= 18) {
          f.italic = r.p[10] != 0;
          f.underline = r.p[11] != 0;
          f.strikeout = r.p[12] != 0;
          f.charset = r.p[13];
          f.face = Latin1ToUtf8(r.p + 18, std::min<size_t>(32, r.n - 18));
        }
        AddObject(o);
        return true;
      }
      case 0x0142: {                                                // DIBCREATEPATTERNBRUSH
        GdiObject o;
        o.kind = GdiObject::BrushObj;
        o.brush.style = 5;
        o.brush.color = 0x808080;
        if (r.n > 4) {
          o.brush.pattern = DecodeDibSurface(c_, r.p + 4, r.n - 4, 0, r.U(1) == 1, s.palette, false);
          if (o.brush.pattern) {
            cairo_surface_t* ps = o.brush.pattern.get();
            uint64_t bytes = uint64_t(cairo_image_surface_get_stride(ps)) *
                             uint64_t(cairo_image_surface_get_height(ps));
            if (!c_.ChargePattern(bytes)) o.brush.pattern.reset();
          }
        }
        if (!o.brush.pattern) o.brush.style = 0;
        AddObject(o);
        return true;
      }
      case 0x01F9: {  // CREATEPATTERNBRUSH (device-dependent bitmap): a grey brush stands in
        GdiObject o;
        o.kind = GdiObject::BrushObj;
        o.brush.color = 0x808080;
        AddObject(o);
        return false;
      }
      case 0x00F7: {                                                // CREATEPALETTE
        GdiObject o;
        o.kind = GdiObject::PaletteObj;
        size_t count = std::min<size_t>({r.U(1), (r.n > 4 ? r.n - 4 : 0) / 4, kMaxPaletteEntries});
        for (size_t i = 0; i < count; ++i) {
          const uint8_t* e = r.p + 4 + 4 * i;
          o.palette.entries.push_back(uint32_t(e[0]) | (uint32_t(e[1]) << 8) | (uint32_t(e[2]) << 16));
        }
        AddObject(o);
        return true;
      }
      case 0x0037: {                                                // SETPALENTRIES
        size_t start = r.U(0);
        size_t count = std::min<size_t>(r.U(1), (r.n > 4 ? r.n - 4 : 0) / 4);
        for (size_t i = 0; i < count && start + i < s.palette.entries.size(); ++i) {
          const uint8_t* e = r.p + 4 + 4 * i;
          s.palette.entries[start + i] = uint32_t(e[0]) | (uint32_t(e[1]) << 8) | (uint32_t(e[2]) << 16);
        }
        return true;
      }
      case 0x06FF: {  // CREATEREGION: kept as a table entry; its shape is not used
        GdiObject o;
        o.kind = GdiObject::RegionObj;
        AddObject(o);
        return false;
      }
      case 0x012C: c_.ResetClip(); return false;                    // SELECTCLIPREGION
      case 0x0940: {                                                // DIBBITBLT
        uint32_t rop = r.U32(0);
        if (recordWords == 12) {  // no bitmap: a pattern operation
          c_.PatBlt(r.S(8), r.S(7), r.S(6), r.S(5), rop);
          return true;
        }
        if (!r.Has(8)) return false;
        double w = r.S(5), h = r.S(4);
        DrawDib(r, 8, false, r.S(3), r.S(2), w, h, r.S(7), r.S(6), w, h, rop, false);
        return true;
      }
      case 0x0B41: {                                                // DIBSTRETCHBLT
        uint32_t rop = r.U32(0);
        if (recordWords == 14) {
          c_.PatBlt(r.S(10), r.S(9), r.S(8), r.S(7), rop);
          return true;
        }
        if (!r.Has(10)) return false;
        DrawDib(r, 10, false, r.S(5), r.S(4), r.S(3), r.S(2), r.S(9), r.S(8), r.S(7), r.S(6), rop,
                false);
        return true;
      }
      case 0x0F43: {                                                // STRETCHDIB
        if (!r.Has(11)) return false;
        DrawDib(r, 11, r.U(2) == 1, r.S(6), r.S(5), r.S(4), r.S(3), r.S(10), r.S(9), r.S(8), r.S(7),
                r.U32(0), true);
        return true;
      }
      case 0x0D33: {                                                // SETDIBTODEV
        if (!r.Has(9)) return false;
        double w = r.S(6), h = r.S(5);
        DrawDib(r, 9, r.U(0) == 1, r.S(4), r.S(3), w, h, r.S(8), r.S(7), w, h, 0x00CC0020, true);
        return true;
      }
      case 0x0922:                                                  // BITBLT
      case 0x0B23: {                                                // STRETCHBLT
        // Device-dependent bitmaps are not drawn; their pattern-only forms are.
        uint32_t noBitmapWords = fn == 0x0922 ? 12 : 14;
        if (recordWords != noBitmapWords) return false;
        uint32_t rop = r.U32(0);
        if (fn == 0x0922) c_.PatBlt(r.S(8), r.S(7), r.S(6), r.S(5), rop);
        else c_.PatBlt(r.S(10), r.S(9), r.S(8), r.S(7), rop);
        return true;
      }
      default:
        return false;
    }
  }

  Canvas& c_;
  std::vector<GdiObject> objects_;
  size_t firstFree_ = 0;
};

}  // namespace

WmfWindow ScanWmfWindow(const uint8_t* data, size_t size) {
  WmfWindow w;
  if (size < 18) return w;
  size_t pos = std::max<size_t>(18, size_t(GetLE16(data + 2)) * 2);
  while (pos + 6 <= size) {
    uint32_t words = GetLE32(data + pos);
    uint16_t fn = GetLE16(data + pos + 4);
    if (words < 3 || uint64_t(words) * 2 > size - pos || fn == 0) break;
    Params r{data + pos + 6, size_t(words) * 2 - 6};
    if (fn == 0x020B && !w.hasOrg && r.Has(2)) {
      w.hasOrg = true;
      w.org = {double(r.S(1)), double(r.S(0))};
    } else if (fn == 0x020C && !w.hasExt && r.Has(2)) {
      w.hasExt = true;
      w.ext = {double(r.S(1)), double(r.S(0))};
    } else if (fn == 0x0103 && w.mapMode == 0 && r.Has(1)) {
      w.mapMode = r.U(0);
    }
    pos += size_t(words) * 2;
  }
  return w;
}

void PlayWmfRecords(const uint8_t* data, size_t size, Canvas& canvas, int objectCount) {
  WmfPlayer player(canvas, objectCount);
  player.Play(data, size);
}

}  // namespace metafile
