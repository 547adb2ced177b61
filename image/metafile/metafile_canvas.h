// The drawing state and primitives shared by the WMF and EMF record players: a model of a
// graphics device context (mapping, selected pen, brush, font and palette, colours, modes,
// clipping, saved states, the path bracket) that draws through cairo into the output picture.
// Everything is built in output-pixel coordinates; cairo's own transform stays the identity.
// The canvas is defined by trade: state and mapping in metafile_canvas.cpp, drawing and figures
// in metafile_draw.cpp, text in metafile_text.cpp, bitmaps in metafile_bitmaps.cpp, the path
// bracket and clipping in metafile_clip.cpp.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace metafile {

struct Point {
  double x = 0;
  double y = 0;
};

// x' = a·x + c·y + e, y' = b·x + d·y + f (the order cairo uses).
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  Point Apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  Point ApplyVector(Point v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
  // The transform that applies this one first, then `next`.
  Affine Then(const Affine& next) const;
  double Det() const { return a * d - b * c; }
  bool Invert(Affine& out) const;
  static Affine Scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static Affine Translate(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
};

struct PathOp {
  enum Kind : uint8_t { Move, Line, Curve, Close } kind;
  Point p[3];
};

// A path in output pixels.
struct Path {
  std::vector<PathOp> ops;
  bool Empty() const { return ops.empty(); }
  void MoveTo(Point p) { ops.push_back({PathOp::Move, {p, {}, {}}}); }
  void LineTo(Point p) { ops.push_back({PathOp::Line, {p, {}, {}}}); }
  void CurveTo(Point a, Point b, Point c) { ops.push_back({PathOp::Curve, {a, b, c}}); }
  void Close() { ops.push_back({PathOp::Close, {}}); }
  void Append(const Path& other) { ops.insert(ops.end(), other.ops.begin(), other.ops.end()); }
};

// Colours as the files store them: 0x00BBGGRR, with the top byte's palette flags.
using ColorRef = uint32_t;

// An ARGB32 cairo surface shared by brushes and saved states.
using SurfaceRef = std::shared_ptr<cairo_surface_t>;
SurfaceRef WrapSurface(cairo_surface_t* surface);

struct Pen {
  int style = 0;  // PS_SOLID, PS_DASH, ... PS_NULL, PS_INSIDEFRAME in the low bits
  double width = 0;  // logical units; 0 is one device pixel
  ColorRef color = 0;
  bool cosmetic = true;  // width 0 or 1 device pixel whatever the mapping
  int cap = 0;   // PS_ENDCAP_ROUND 0, SQUARE 1, FLAT 2
  int join = 0;  // PS_JOIN_ROUND 0, BEVEL 1, MITER 2
  std::vector<double> userDashes;  // PS_USERSTYLE, logical units
};

struct Brush {
  int style = 0;  // BS_SOLID 0, BS_NULL 1, BS_HATCHED 2, BS_PATTERN 3, BS_DIBPATTERN 5/6
  ColorRef color = 0xFFFFFF;
  int hatch = 0;
  SurfaceRef pattern;  // for pattern brushes
};

struct Font {
  double height = 0;  // logical units; negative is the character height, positive the cell
  double width = 0;
  double escapement = 0;  // tenths of a degree, counter-clockwise
  int weight = 400;
  bool italic = false, underline = false, strikeout = false;
  int charset = 0;
  std::string face;
};

struct Palette {
  std::vector<ColorRef> entries;  // at most kMaxPaletteEntries
};
constexpr size_t kMaxPaletteEntries = 1024;

// One object of a metafile's object table.
struct GdiObject {
  enum Kind { None, PenObj, BrushObj, FontObj, PaletteObj, RegionObj } kind = None;
  Pen pen;
  Brush brush;
  Font font;
  Palette palette;
};

// A clipping step in output pixels: intersect with, or exclude, the area of a path.
struct ClipOp {
  bool exclude = false;
  bool evenOdd = false;
  std::shared_ptr<const Path> path;
};

// Mapping modes.
enum MapMode {
  MM_TEXT = 1,
  MM_LOMETRIC = 2,
  MM_HIMETRIC = 3,
  MM_LOENGLISH = 4,
  MM_HIENGLISH = 5,
  MM_TWIPS = 6,
  MM_ISOTROPIC = 7,
  MM_ANISOTROPIC = 8,
};
// Logical units per inch of the fixed mapping modes, 0 for the others.
double FixedModeUnitsPerInch(int mode);

struct DcState {
  int mapMode = MM_TEXT;
  Point winOrg{0, 0}, winExt{1, 1}, vpOrg{0, 0}, vpExt{1, 1};
  Affine world;
  Point cp;  // current position, logical units
  Pen pen;
  Brush brush;
  Font font;
  Palette palette;
  ColorRef textColor = 0;
  ColorRef bkColor = 0xFFFFFF;
  int bkMode = 2;  // TRANSPARENT 1, OPAQUE 2
  int polyFillMode = 1;  // ALTERNATE 1, WINDING 2
  int textAlign = 0;
  int rop2 = 13;  // R2_COPYPEN
  int stretchMode = 1;
  bool clockwise = false;  // arc direction
  double miterLimit = 10;
  double charExtra = 0;
  // An intersection of axis-aligned rectangles is kept as one rectangle; the rest as steps.
  bool clipRectSet = false;
  double clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
  std::vector<ClipOp> clip;
};

// What a playback did, by record type (WMF function numbers or EMF record types).
struct PlayStats {
  std::map<uint32_t, uint32_t> played;
  std::map<uint32_t, uint32_t> skipped;
  uint32_t drawn = 0;  // primitives that put paint on the picture
};

// Text as code points plus the per-character advances the file gave, if any.
struct TextRun {
  std::vector<uint32_t> chars;
  std::vector<double> dx;  // logical units, one per character, or empty
  std::vector<double> dy;  // from EMF's ETO_PDY, or empty
};

class Canvas {
 public:
  // `cr` may be null: then the canvas only measures the bounds of what would be drawn (in
  // output coordinates, which are the logical ones until a mapping is set).
  Canvas(cairo_t* cr, int width, int height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  DcState& State() { return state_; }
  PlayStats& Stats() { return stats_; }

  // Mapping. Logical → page (world transform, EMF) → device (window/viewport) → output (base).
  void SetBase(const Affine& deviceToOutput, double devicePixelsPerMmX, double devicePixelsPerMmY);
  void SetMapMode(int mode);
  void SetWindowOrg(Point p) { state_.winOrg = p; }
  void SetWindowExt(Point p);
  void SetViewportOrg(Point p) { state_.vpOrg = p; }
  void SetViewportExt(Point p);
  // True when the mapping mode takes window and viewport extents.
  bool ExtentsApply() const;
  Affine LogicalToOutput() const;
  Affine DeviceToOutput() const { return base_; }

  // Colours.
  uint32_t Resolve(ColorRef c) const;  // 0x00RRGGBB

  // Objects.
  Pen StockPen(int index) const;
  Brush StockBrush(int index) const;

  // Drawing primitives in logical units.
  void MoveTo(Point p);
  void LineTo(Point p);
  void Polyline(const std::vector<Point>& pts);
  void PolylineTo(const std::vector<Point>& pts);
  void Polygon(const std::vector<Point>& pts);
  void PolyPolygon(const std::vector<std::vector<Point>>& polys);
  void PolyPolyline(const std::vector<std::vector<Point>>& lines);
  void PolyBezier(const std::vector<Point>& pts);
  void PolyBezierTo(const std::vector<Point>& pts);
  void PolyDraw(const std::vector<Point>& pts, const std::vector<uint8_t>& types);
  void Rectangle(double l, double t, double r, double b);
  void RoundRect(double l, double t, double r, double b, double w, double h);
  void Ellipse(double l, double t, double r, double b);
  enum class ArcKind { Arc, ArcTo, Chord, Pie };
  void ArcShape(ArcKind kind, double l, double t, double r, double b, Point start, Point end);
  void AngleArc(Point centre, double radius, double startDeg, double sweepDeg);
  void SetPixel(Point p, ColorRef color);
  // Fills rectangles given in output pixels with a brush.
  void FillOutputRects(const std::vector<double>& ltrb, const Brush& brush);
  // Rectangles in logical units (EMF regions) through the mapping.
  void FillLogicalRects(const std::vector<double>& ltrb, const Brush& brush);
  void PatBlt(double x, double y, double w, double h, uint32_t rop);
  void Text(Point ref, const TextRun& run, uint32_t options, const double* rect);

  // A bitmap from the source rectangle (sx, sy, sw, sh in surface pixels, top row 0) into the
  // destination rectangle (logical units), combined by the raster operation.
  void Bitmap(cairo_surface_t* src, double sx, double sy, double sw, double sh, double dx, double dy,
              double dw, double dh, uint32_t rop, bool sourceAlpha = false, int transparentRgb = -1,
              double opacity = 1.0);
  // A bitmap blended over the picture through its alpha and a constant opacity.
  void AlphaBitmap(cairo_surface_t* src, double sx, double sy, double sw, double sh, double dx,
                   double dy, double dw, double dh, double opacity) {
    Bitmap(src, sx, sy, sw, sh, dx, dy, dw, dh, 0x00CC0020, true, -1, opacity);
  }
  // Gradient fills: a rectangle between two corners shaded across (or down), and a triangle
  // shaded between its corners' colours (red, green, blue from 0 to 1).
  void GradientRect(Point a, Point b, const double* rgbA, const double* rgbB, bool vertical);
  void GouraudTriangle(const Point* pts, const double (*rgb)[3]);

  // Paths.
  void BeginPath();
  void EndPath();
  void AbortPath();
  void CloseFigure();
  void FillPath();
  void StrokePath();
  void StrokeAndFillPath();
  void SelectClipPath(int mode);

  // Clipping (rectangles in logical units; regions in output pixels).
  void IntersectClipRect(double l, double t, double r, double b);
  void ExcludeClipRect(double l, double t, double r, double b);
  void OffsetClip(double dx, double dy);  // logical units
  void ResetClip();
  // RGN_AND 1, RGN_OR 2, RGN_XOR 3, RGN_DIFF 4, RGN_COPY 5.
  void SelectClipRects(const std::vector<double>& ltrb, int mode);

  // Saved states.
  void SaveDC();
  void RestoreDC(int which);

  // Bounds of what was drawn (measuring canvases).
  bool HasBounds() const { return boundsSet_; }
  double BoundsLeft() const { return minX_; }
  double BoundsTop() const { return minY_; }
  double BoundsRight() const { return maxX_; }
  double BoundsBottom() const { return maxY_; }

  // Budget of bytes for the pattern surfaces the object tables keep alive.
  bool ChargePattern(uint64_t bytes);
  // The drawing work a playback may do, in pixels touched: a hostile file of many huge
  // figures ends early instead of running for hours. False (and nothing more drawn) once spent.
  bool SpendArea(double pixels);
  bool Exhausted() const { return exhausted_; }

 private:
  bool InPath() const { return pathOpen_; }
  // Builds or draws a figure: in a path bracket it is added to the path.
  void Emit(const Path& path, bool fill, bool stroke);
  void FillWith(const Path& path, const Brush& brush, bool evenOdd);
  void StrokeWith(const Path& path);
  void SetCairoPath(const Path& path);
  bool SetBrushSource(const Brush& brush);
  void ApplyRop2();
  void ApplyClip();
  void Measure(const Path& path);
  bool Spend(const Path& path, double grow);
  void MeasurePoint(Point p);
  double PenWidthOutput() const;
  void EllipsePath(Path& path, double l, double t, double r, double b) const;
  Point Map(const Affine& m, Point p) const;
  // Appends the rectangle with corners (l, t) and (r, b) in logical units, mapped through `m`,
  // as one closed figure.
  void AddMappedRect(Path& path, const Affine& m, double l, double t, double r, double b) const;
  // False when a figure of the fills, blits and gradients is not to be painted now: inside a
  // path bracket (where they draw nothing) or on a measuring canvas (which takes its bounds).
  bool PaintsNow(const Path& path);

  cairo_t* cr_;
  // Ends the path bracket and hands over its figures, leaving none behind.
  Path TakePath();

  int width_, height_;
  Affine base_;
  double pxPerMmX_ = 96 / 25.4, pxPerMmY_ = 96 / 25.4;
  DcState state_;
  std::vector<DcState> saved_;
  PlayStats stats_;
  bool pathOpen_ = false;
  Path path_;      // the path bracket's figures
  bool pathDone_ = false;  // a closed bracket holds a path for FILLPATH and friends
  Point figureStart_;
  bool boundsSet_ = false;
  double minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
  uint64_t patternBytes_ = 0;
  double work_ = 0;
  double workBudget_ = 0;
  bool exhausted_ = false;
};

// Decodes a device-independent bitmap (information header, colour table and bits, as the
// records carry it) into an ARGB32 surface; its pixels count against the canvas's work. `bitsOffset` is where the bits start counted from
// `dib`, or 0 when they follow the colour table. With `paletteIndices` the colour table holds
// 16-bit indices into `palette`. `keepAlpha` keeps the fourth byte of 32-bit pixels as alpha.
// Null for what cannot be read.
SurfaceRef DecodeDibSurface(Canvas& canvas, const uint8_t* dib, size_t size, size_t bitsOffset, bool paletteIndices,
                            const Palette& palette, bool keepAlpha);

// Code points of 8-bit text in the font's character set (Windows-1252, or the Symbol font).
std::vector<uint32_t> DecodeAnsiText(const uint8_t* text, size_t n, const Font& font);
// Code points of UTF-16LE text (surrogate pairs joined; Symbol-font private-use characters
// mapped like 8-bit Symbol text).
std::vector<uint32_t> DecodeUtf16Text(const uint8_t* text, size_t n, const Font& font);

// The first window origin, extent and mapping mode a WMF sets (records after the 18-byte
// header at the start of `data`).
struct WmfWindow {
  bool hasOrg = false, hasExt = false;
  Point org, ext;
  int mapMode = 0;
};
WmfWindow ScanWmfWindow(const uint8_t* data, size_t size);

// The face name to ask the font system for when drawing text in `font`.
std::string DrawingFace(const Font& font);

// The record players.
void PlayWmfRecords(const uint8_t* data, size_t size, Canvas& canvas, int objectCount);
void PlayEmfRecords(const uint8_t* data, size_t size, Canvas& canvas, int handleCount);

}  // namespace metafile
