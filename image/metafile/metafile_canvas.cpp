#include "image/metafile/metafile_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace metafile {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Bézier handle length of a quarter ellipse.
constexpr double kKappa = 0.5522847498307936;
// Coordinates are kept well inside cairo's fixed-point range.
constexpr double kCoordLimit = 1.0e6;
constexpr size_t kMaxClipOps = 64;
constexpr size_t kMaxSavedStates = 1024;
constexpr uint64_t kPatternBudget = 256ull << 20;

double Clamp(double v) {
  if (!(v == v)) return 0;  // NaN
  return std::clamp(v, -kCoordLimit, kCoordLimit);
}

double Length(Point v) { return std::sqrt(v.x * v.x + v.y * v.y); }

void SetRgb(cairo_t* cr, uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                       (rgb & 0xFF) / 255.0);
}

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

// Appends an elliptical arc of the unit circle, mapped through `e`, from angle a0 by `sweep`.
void AppendArc(Path& path, const Affine& e, double a0, double sweep, bool moveFirst) {
  int n = std::max(1, int(std::ceil(std::fabs(sweep) / (kPi / 2) - 1e-9)));
  double step = sweep / n;
  double k = 4.0 / 3.0 * std::tan(step / 4);
  Point p0 = e.Apply({std::cos(a0), std::sin(a0)});
  if (moveFirst) path.MoveTo(p0);
  else path.LineTo(p0);
  for (int i = 0; i < n; ++i) {
    double a = a0 + step * i, b = a + step;
    double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    Point c1 = e.Apply({ca - k * sa, sa + k * ca});
    Point c2 = e.Apply({cb + k * sb, sb - k * cb});
    Point p3 = e.Apply({cb, sb});
    path.CurveTo(c1, c2, p3);
  }
}

// Last point of a path's open figure, if there is one.
bool OpenFigureEnd(const Path& path, Point& end) {
  if (path.ops.empty() || path.ops.back().kind == PathOp::Close) return false;
  const PathOp& op = path.ops.back();
  end = op.kind == PathOp::Curve ? op.p[2] : op.p[0];
  return true;
}

}  // namespace

SurfaceRef WrapSurface(cairo_surface_t* surface) {
  if (surface == nullptr) return nullptr;
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  return SurfaceRef(surface, cairo_surface_destroy);
}

Affine Affine::Then(const Affine& n) const {
  Affine r;
  r.a = n.a * a + n.c * b;
  r.b = n.b * a + n.d * b;
  r.c = n.a * c + n.c * d;
  r.d = n.b * c + n.d * d;
  r.e = n.a * e + n.c * f + n.e;
  r.f = n.b * e + n.d * f + n.f;
  return r;
}

bool Affine::Invert(Affine& out) const {
  double det = Det();
  if (!(std::fabs(det) > 1e-300) || !std::isfinite(det)) return false;
  out.a = d / det;
  out.b = -b / det;
  out.c = -c / det;
  out.d = a / det;
  out.e = -(out.a * e + out.c * f);
  out.f = -(out.b * e + out.d * f);
  return true;
}

double FixedModeUnitsPerInch(int mode) {
  switch (mode) {
    case MM_LOMETRIC: return 254;
    case MM_HIMETRIC: return 2540;
    case MM_LOENGLISH: return 100;
    case MM_HIENGLISH: return 1000;
    case MM_TWIPS: return 1440;
    default: return 0;
  }
}

Canvas::Canvas(cairo_t* cr, int width, int height) : cr_(cr), width_(width), height_(height) {
  // About a thousand fills of the whole picture, and never less than a gigapixel.
  workBudget_ = double(1 << 30) + 1024.0 * std::max(width, 0) * std::max(height, 0);
  if (cr_ != nullptr) {
    cairo_font_options_t* fo = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_SLIGHT);
    cairo_set_font_options(cr_, fo);
    cairo_font_options_destroy(fo);
  }
}

Canvas::~Canvas() {
  if (cr_ != nullptr) cairo_reset_clip(cr_);
}

void Canvas::SetBase(const Affine& deviceToOutput, double pxPerMmX, double pxPerMmY) {
  base_ = deviceToOutput;
  if (pxPerMmX > 0 && std::isfinite(pxPerMmX)) pxPerMmX_ = pxPerMmX;
  if (pxPerMmY > 0 && std::isfinite(pxPerMmY)) pxPerMmY_ = pxPerMmY;
}

void Canvas::SetMapMode(int mode) {
  if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return;
  if (mode == state_.mapMode && (mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC)) return;
  double upi = FixedModeUnitsPerInch(mode);
  if (mode == MM_TEXT) {
    state_.winExt = {1, 1};
    state_.vpExt = {1, 1};
  } else if (upi > 0) {
    double mmPerUnit = 25.4 / upi;
    state_.winExt = {1, 1};
    state_.vpExt = {pxPerMmX_ * mmPerUnit, -pxPerMmY_ * mmPerUnit};
  } else if (mode == MM_ISOTROPIC) {
    // The device's size in 0.1 mm against its size in pixels: 0.1 mm units, y upwards.
    state_.winExt = {10, 10};
    state_.vpExt = {pxPerMmX_, -pxPerMmY_};
  }
  state_.mapMode = mode;
}

bool Canvas::ExtentsApply() const {
  return state_.mapMode == MM_ISOTROPIC || state_.mapMode == MM_ANISOTROPIC;
}

void Canvas::SetWindowExt(Point p) {
  if (!ExtentsApply() || p.x == 0 || p.y == 0) return;
  state_.winExt = p;
}

void Canvas::SetViewportExt(Point p) {
  if (!ExtentsApply() || p.x == 0 || p.y == 0) return;
  state_.vpExt = p;
}

Affine Canvas::LogicalToOutput() const {
  const DcState& s = state_;
  double wx = s.winExt.x != 0 ? s.winExt.x : 1, wy = s.winExt.y != 0 ? s.winExt.y : 1;
  double sx = s.vpExt.x / wx, sy = s.vpExt.y / wy;
  if (s.mapMode == MM_ISOTROPIC) {
    double m = std::min(std::fabs(sx), std::fabs(sy));
    sx = std::copysign(m, sx);
    sy = std::copysign(m, sy);
  }
  Affine page{sx, 0, 0, sy, s.vpOrg.x - s.winOrg.x * sx, s.vpOrg.y - s.winOrg.y * sy};
  return s.world.Then(page).Then(base_);
}

Point Canvas::Map(const Affine& m, Point p) const {
  Point q = m.Apply(p);
  return {Clamp(q.x), Clamp(q.y)};
}

uint32_t Canvas::Resolve(ColorRef c) const {
  if ((c >> 24) == 1) {
    size_t i = c & 0xFFFF;
    if (i < state_.palette.entries.size()) c = state_.palette.entries[i];
    else c = 0;
  }
  uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  return (r << 16) | (g << 8) | b;
}

Pen Canvas::StockPen(int index) const {
  Pen p;
  if (index == 6) p.color = 0xFFFFFF;          // WHITE_PEN
  else if (index == 8) p.style = 5;            // NULL_PEN
  return p;                                    // BLACK_PEN, DC_PEN
}

Brush Canvas::StockBrush(int index) const {
  Brush b;
  switch (index) {
    case 1: b.color = 0xC0C0C0; break;
    case 2: b.color = 0x808080; break;
    case 3: b.color = 0x404040; break;
    case 4: b.color = 0; break;
    case 5: b.style = 1; break;
    default: b.color = 0xFFFFFF; break;
  }
  return b;
}

bool Canvas::ChargePattern(uint64_t bytes) {
  if (bytes > kPatternBudget - patternBytes_) return false;
  patternBytes_ += bytes;
  return true;
}

// ---- Drawing core -------------------------------------------------------------------------

bool Canvas::SpendArea(double pixels) {
  if (exhausted_) return false;
  if (!(pixels >= 0)) pixels = 0;
  work_ += pixels + 256;  // every primitive costs something, however small
  if (work_ > workBudget_) exhausted_ = true;
  return !exhausted_;
}

bool Canvas::Spend(const Path& path, double grow) {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool any = false;
  for (const PathOp& op : path.ops) {
    if (op.kind == PathOp::Close) continue;
    int n = op.kind == PathOp::Curve ? 3 : 1;
    for (int i = 0; i < n; ++i) {
      const Point& p = op.p[i];
      if (!any) {
        x0 = x1 = p.x;
        y0 = y1 = p.y;
        any = true;
      }
      x0 = std::min(x0, p.x);
      x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y);
      y1 = std::max(y1, p.y);
    }
  }
  double w = std::min(x1 + grow, double(width_)) - std::max(x0 - grow, 0.0);
  double h = std::min(y1 + grow, double(height_)) - std::max(y0 - grow, 0.0);
  return SpendArea(any && w > 0 && h > 0 ? w * h : 0);
}

void Canvas::MeasurePoint(Point p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
  if (!boundsSet_) {
    minX_ = maxX_ = p.x;
    minY_ = maxY_ = p.y;
    boundsSet_ = true;
    return;
  }
  minX_ = std::min(minX_, p.x);
  maxX_ = std::max(maxX_, p.x);
  minY_ = std::min(minY_, p.y);
  maxY_ = std::max(maxY_, p.y);
}

void Canvas::Measure(const Path& path) {
  for (const PathOp& op : path.ops) {
    if (op.kind == PathOp::Close) continue;
    int n = op.kind == PathOp::Curve ? 3 : 1;
    for (int i = 0; i < n; ++i) MeasurePoint(op.p[i]);
  }
}

void Canvas::SetCairoPath(const Path& path) {
  cairo_new_path(cr_);
  for (const PathOp& op : path.ops) {
    switch (op.kind) {
      case PathOp::Move: cairo_move_to(cr_, op.p[0].x, op.p[0].y); break;
      case PathOp::Line: cairo_line_to(cr_, op.p[0].x, op.p[0].y); break;
      case PathOp::Curve:
        cairo_curve_to(cr_, op.p[0].x, op.p[0].y, op.p[1].x, op.p[1].y, op.p[2].x, op.p[2].y);
        break;
      case PathOp::Close: cairo_close_path(cr_); break;
    }
  }
}

// The binary raster operation for pens and brushes: an operator, or false for "draw nothing".
// `rgb` may be replaced (black, white, inverted).
static bool Rop2Operator(int rop2, uint32_t& rgb, cairo_operator_t& op) {
  op = CAIRO_OPERATOR_OVER;
  switch (rop2) {
    case 1: rgb = 0; return true;                       // R2_BLACK
    case 4: rgb = ~rgb & 0xFFFFFF; return true;         // R2_NOTCOPYPEN
    case 6: rgb = 0xFFFFFF; op = CAIRO_OPERATOR_DIFFERENCE; return true;  // R2_NOT
    case 7: op = CAIRO_OPERATOR_DIFFERENCE; return true;  // R2_XORPEN
    case 9: op = CAIRO_OPERATOR_DARKEN; return true;      // R2_MASKPEN
    case 11: return false;                                // R2_NOP
    case 15: op = CAIRO_OPERATOR_LIGHTEN; return true;    // R2_MERGEPEN
    case 16: rgb = 0xFFFFFF; return true;                 // R2_WHITE
    default: return true;
  }
}

bool Canvas::SetBrushSource(const Brush& brush) {
  uint32_t rgb = Resolve(brush.color);
  cairo_operator_t op;
  if (!Rop2Operator(state_.rop2, rgb, op)) return false;
  cairo_set_operator(cr_, op);
  if (brush.style == 2 && brush.hatch >= 0 && brush.hatch <= 5) {
    // Hatches: an 8 × 8 device pattern of the brush colour over the background colour (or
    // nothing in transparent background mode).
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s);
      SetRgb(cr_, rgb);
      return true;
    }
    cairo_surface_flush(s);
    uint8_t* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    uint32_t bk = state_.bkMode == 2 ? (0xFF000000u | Resolve(state_.bkColor)) : 0;
    uint32_t fg = 0xFF000000u | rgb;
    for (int y = 0; y < 8; ++y) {
      uint32_t* row = reinterpret_cast<uint32_t*>(data + y * stride);
      for (int x = 0; x < 8; ++x) {
        bool on = false;
        switch (brush.hatch) {
          case 0: on = y == 7; break;                      // HS_HORIZONTAL
          case 1: on = x == 7; break;                      // HS_VERTICAL
          case 2: on = x == y; break;                      // HS_FDIAGONAL
          case 3: on = x == 7 - y; break;                  // HS_BDIAGONAL
          case 4: on = x == 7 || y == 7; break;            // HS_CROSS
          case 5: on = x == y || x == 7 - y; break;        // HS_DIAGCROSS
        }
        row[x] = on ? fg : bk;
      }
    }
    cairo_surface_mark_dirty(s);
    cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
    cairo_set_source(cr_, p);
    cairo_pattern_destroy(p);
    cairo_surface_destroy(s);
    return true;
  }
  if ((brush.style == 3 || brush.style == 5 || brush.style == 6) && brush.pattern) {
    cairo_pattern_t* p = cairo_pattern_create_for_surface(brush.pattern.get());
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
    cairo_set_source(cr_, p);
    cairo_pattern_destroy(p);
    return true;
  }
  SetRgb(cr_, rgb);
  return true;
}

void Canvas::FillWith(const Path& path, const Brush& brush, bool evenOdd) {
  if (brush.style == 1) return;  // BS_NULL
  if (!Spend(path, 1)) return;
  cairo_save(cr_);
  if (SetBrushSource(brush)) {
    SetCairoPath(path);
    cairo_set_fill_rule(cr_, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr_);
    ++stats_.drawn;
  }
  cairo_restore(cr_);
}

double Canvas::PenWidthOutput() const {
  const Pen& p = state_.pen;
  if (p.cosmetic || p.width <= 0) return 1.0;
  double w = p.width * Length(LogicalToOutput().ApplyVector({1, 0}));
  if (!std::isfinite(w)) return 1.0;
  return std::clamp(w, 1.0, kCoordLimit);
}

void Canvas::StrokeWith(const Path& path) {
  const Pen& pen = state_.pen;
  int style = pen.style & 0xF;
  if (style == 5) return;  // PS_NULL
  uint32_t rgb = Resolve(pen.color);
  cairo_operator_t op;
  if (!Rop2Operator(state_.rop2, rgb, op)) return;
  if (!Spend(path, PenWidthOutput())) return;
  cairo_save(cr_);
  cairo_set_operator(cr_, op);
  SetRgb(cr_, rgb);
  double lw = PenWidthOutput();
  cairo_set_line_width(cr_, lw);
  int cap = (pen.style >> 8) & 0xF, join = (pen.style >> 12) & 0xF;
  cairo_set_line_cap(cr_, cap == 1 ? CAIRO_LINE_CAP_SQUARE
                          : cap == 2 ? CAIRO_LINE_CAP_BUTT
                                     : CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr_, join == 1 ? CAIRO_LINE_JOIN_BEVEL
                           : join == 2 ? CAIRO_LINE_JOIN_MITER
                                       : CAIRO_LINE_JOIN_ROUND);
  cairo_set_miter_limit(cr_, std::clamp(state_.miterLimit, 1.0, 100.0));
  std::vector<double> dashes;
  double unit = std::max(1.0, lw);
  switch (style) {
    case 1: dashes = {18, 6}; break;
    case 2: dashes = {3, 3}; break;
    case 3: dashes = {9, 6, 3, 6}; break;
    case 4: dashes = {9, 3, 3, 3, 3, 3}; break;
    case 8: dashes = {1, 1}; break;
    case 7: {
      double scale = Length(LogicalToOutput().ApplyVector({1, 0}));
      for (double d : pen.userDashes) dashes.push_back(std::clamp(d * scale, 0.1, kCoordLimit));
      unit = 1;
      bool any = false;
      for (double d : dashes) any = any || d > 0.1;
      if (!any) dashes.clear();
      break;
    }
    default: break;
  }
  if (!dashes.empty()) {
    for (double& d : dashes) d *= unit;
    cairo_set_dash(cr_, dashes.data(), int(dashes.size()), 0);
  }
  SetCairoPath(path);
  cairo_stroke(cr_);
  ++stats_.drawn;
  cairo_restore(cr_);
}

void Canvas::Emit(const Path& path, bool fill, bool stroke) {
  if (path.Empty()) return;
  if (pathOpen_) {
    // Figures that continue from the current position join the open figure.
    if (path.ops.front().kind == PathOp::Move && !path_.Empty()) {
      Point end;
      if (OpenFigureEnd(path_, end) && std::fabs(end.x - path.ops.front().p[0].x) < 1e-9 &&
          std::fabs(end.y - path.ops.front().p[0].y) < 1e-9) {
        path_.ops.insert(path_.ops.end(), path.ops.begin() + 1, path.ops.end());
        return;
      }
    }
    path_.Append(path);
    return;
  }
  if (cr_ == nullptr) {
    Measure(path);
    return;
  }
  if (fill) FillWith(path, state_.brush, state_.polyFillMode != 2);
  if (stroke) StrokeWith(path);
}

// ---- Primitives ---------------------------------------------------------------------------

void Canvas::MoveTo(Point p) {
  state_.cp = p;
  if (pathOpen_) path_.MoveTo(Map(LogicalToOutput(), p));
}

void Canvas::LineTo(Point p) {
  Affine m = LogicalToOutput();
  Path path;
  path.MoveTo(Map(m, state_.cp));
  path.LineTo(Map(m, p));
  state_.cp = p;
  Emit(path, false, true);
}

void Canvas::Polyline(const std::vector<Point>& pts) {
  if (pts.size() < 2) return;
  Affine m = LogicalToOutput();
  Path path;
  path.MoveTo(Map(m, pts[0]));
  for (size_t i = 1; i < pts.size(); ++i) path.LineTo(Map(m, pts[i]));
  if (pathOpen_) {
    // A polyline in a path bracket starts its own figure.
    path_.Append(path);
    return;
  }
  Emit(path, false, true);
}

void Canvas::PolylineTo(const std::vector<Point>& pts) {
  if (pts.empty()) return;
  Affine m = LogicalToOutput();
  Path path;
  path.MoveTo(Map(m, state_.cp));
  for (const Point& p : pts) path.LineTo(Map(m, p));
  state_.cp = pts.back();
  Emit(path, false, true);
}

void Canvas::Polygon(const std::vector<Point>& pts) {
  if (pts.size() < 2) return;
  PolyPolygon({pts});
}

void Canvas::PolyPolygon(const std::vector<std::vector<Point>>& polys) {
  Affine m = LogicalToOutput();
  Path path;
  for (const auto& poly : polys) {
    if (poly.size() < 2) continue;
    path.MoveTo(Map(m, poly[0]));
    for (size_t i = 1; i < poly.size(); ++i) path.LineTo(Map(m, poly[i]));
    path.Close();
  }
  if (pathOpen_) {
    path_.Append(path);
    return;
  }
  Emit(path, true, true);
}

void Canvas::PolyPolyline(const std::vector<std::vector<Point>>& lines) {
  for (const auto& line : lines) Polyline(line);
}

void Canvas::PolyBezier(const std::vector<Point>& pts) {
  if (pts.size() < 4) return;
  Affine m = LogicalToOutput();
  Path path;
  path.MoveTo(Map(m, pts[0]));
  for (size_t i = 1; i + 2 < pts.size(); i += 3)
    path.CurveTo(Map(m, pts[i]), Map(m, pts[i + 1]), Map(m, pts[i + 2]));
  if (pathOpen_) {
    path_.Append(path);
    return;
  }
  Emit(path, false, true);
}

void Canvas::PolyBezierTo(const std::vector<Point>& pts) {
  if (pts.size() < 3) return;
  Affine m = LogicalToOutput();
  Path path;
  path.MoveTo(Map(m, state_.cp));
  size_t i = 0;
  for (; i + 2 < pts.size(); i += 3) {
    path.CurveTo(Map(m, pts[i]), Map(m, pts[i + 1]), Map(m, pts[i + 2]));
    state_.cp = pts[i + 2];
  }
  Emit(path, false, true);
}

void Canvas::PolyDraw(const std::vector<Point>& pts, const std::vector<uint8_t>& types) {
  Affine m = LogicalToOutput();
  Path path;
  path.MoveTo(Map(m, state_.cp));
  size_t n = std::min(pts.size(), types.size());
  for (size_t i = 0; i < n; ++i) {
    uint8_t t = types[i] & ~1u;
    if (t == 6) {  // PT_MOVETO
      path.MoveTo(Map(m, pts[i]));
    } else if (t == 4 && i + 2 < n) {  // PT_BEZIERTO, three points
      path.CurveTo(Map(m, pts[i]), Map(m, pts[i + 1]), Map(m, pts[i + 2]));
      i += 2;
    } else {
      path.LineTo(Map(m, pts[i]));
    }
    state_.cp = pts[std::min(i, n - 1)];
    if (types[std::min(i, n - 1)] & 1) path.Close();  // PT_CLOSEFIGURE
  }
  Emit(path, false, true);
}

void Canvas::Rectangle(double l, double t, double r, double b) {
  Affine m = LogicalToOutput();
  Path path;
  path.MoveTo(Map(m, {l, t}));
  path.LineTo(Map(m, {r, t}));
  path.LineTo(Map(m, {r, b}));
  path.LineTo(Map(m, {l, b}));
  path.Close();
  Emit(path, true, true);
}

void Canvas::RoundRect(double l, double t, double r, double b, double w, double h) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  double rx = std::min(std::fabs(w) / 2, (r - l) / 2), ry = std::min(std::fabs(h) / 2, (b - t) / 2);
  if (rx <= 0 || ry <= 0) {
    Rectangle(l, t, r, b);
    return;
  }
  Affine m = LogicalToOutput();
  Path path;
  double kx = rx * kKappa, ky = ry * kKappa;
  path.MoveTo(Map(m, {l + rx, t}));
  path.LineTo(Map(m, {r - rx, t}));
  path.CurveTo(Map(m, {r - rx + kx, t}), Map(m, {r, t + ry - ky}), Map(m, {r, t + ry}));
  path.LineTo(Map(m, {r, b - ry}));
  path.CurveTo(Map(m, {r, b - ry + ky}), Map(m, {r - rx + kx, b}), Map(m, {r - rx, b}));
  path.LineTo(Map(m, {l + rx, b}));
  path.CurveTo(Map(m, {l + rx - kx, b}), Map(m, {l, b - ry + ky}), Map(m, {l, b - ry}));
  path.LineTo(Map(m, {l, t + ry}));
  path.CurveTo(Map(m, {l, t + ry - ky}), Map(m, {l + rx - kx, t}), Map(m, {l + rx, t}));
  path.Close();
  Emit(path, true, true);
}

void Canvas::EllipsePath(Path& path, double l, double t, double r, double b) const {
  double cx = (l + r) / 2, cy = (t + b) / 2, rx = std::fabs(r - l) / 2, ry = std::fabs(b - t) / 2;
  Affine e = Affine{rx, 0, 0, ry, cx, cy}.Then(LogicalToOutput());
  AppendArc(path, e, 0, 2 * kPi, true);
  path.Close();
}

void Canvas::Ellipse(double l, double t, double r, double b) {
  Path path;
  EllipsePath(path, l, t, r, b);
  Emit(path, true, true);
}

void Canvas::ArcShape(ArcKind kind, double l, double t, double r, double b, Point start, Point end) {
  double cx = (l + r) / 2, cy = (t + b) / 2, rx = std::fabs(r - l) / 2, ry = std::fabs(b - t) / 2;
  if (rx <= 0 || ry <= 0) return;
  Affine unit{rx, 0, 0, ry, cx, cy};
  Affine e = unit.Then(LogicalToOutput());
  double a0 = std::atan2((start.y - cy) / ry, (start.x - cx) / rx);
  double a1 = std::atan2((end.y - cy) / ry, (end.x - cx) / rx);
  // Arcs run counter-clockwise as seen on the picture (clockwise when so set). On a picture
  // whose y axis points down that is the direction of falling angles, unless the mapping
  // mirrors the figure.
  bool falling = e.Det() > 0;
  if (state_.clockwise) falling = !falling;
  double sweep = a1 - a0;
  if (falling) {
    while (sweep >= 0) sweep -= 2 * kPi;
    while (sweep < -2 * kPi) sweep += 2 * kPi;
  } else {
    while (sweep <= 0) sweep += 2 * kPi;
    while (sweep > 2 * kPi) sweep -= 2 * kPi;
  }
  if (!std::isfinite(sweep)) return;
  Affine m = LogicalToOutput();
  Path path;
  switch (kind) {
    case ArcKind::Arc:
      AppendArc(path, e, a0, sweep, true);
      Emit(path, false, true);
      break;
    case ArcKind::ArcTo:
      path.MoveTo(Map(m, state_.cp));
      AppendArc(path, e, a0, sweep, false);
      state_.cp = {cx + rx * std::cos(a0 + sweep), cy + ry * std::sin(a0 + sweep)};
      Emit(path, false, true);
      break;
    case ArcKind::Chord:
      AppendArc(path, e, a0, sweep, true);
      path.Close();
      Emit(path, true, true);
      break;
    case ArcKind::Pie:
      path.MoveTo(Map(m, {cx, cy}));
      AppendArc(path, e, a0, sweep, false);
      path.Close();
      Emit(path, true, true);
      break;
  }
}

void Canvas::AngleArc(Point c, double radius, double startDeg, double sweepDeg) {
  if (!std::isfinite(startDeg) || !std::isfinite(sweepDeg) || !std::isfinite(radius)) return;
  sweepDeg = std::clamp(sweepDeg, -3600.0, 3600.0);
  Affine e = Affine{radius, 0, 0, -radius, c.x, c.y}.Then(LogicalToOutput());
  double a0 = startDeg * kPi / 180, sweep = sweepDeg * kPi / 180;
  Path path;
  path.MoveTo(Map(LogicalToOutput(), state_.cp));
  if (sweep != 0) AppendArc(path, e, a0, sweep, false);
  state_.cp = {c.x + radius * std::cos(a0 + sweep), c.y - radius * std::sin(a0 + sweep)};
  Emit(path, false, true);
}

void Canvas::SetPixel(Point p, ColorRef color) {
  Point q = Map(LogicalToOutput(), p);
  if (cr_ == nullptr) {
    MeasurePoint(q);
    return;
  }
  if (pathOpen_ || !SpendArea(1)) return;
  cairo_save(cr_);
  SetRgb(cr_, Resolve(color));
  cairo_rectangle(cr_, std::floor(q.x), std::floor(q.y), 1, 1);
  cairo_fill(cr_);
  cairo_restore(cr_);
  ++stats_.drawn;
}

void Canvas::FillOutputRects(const std::vector<double>& ltrb, const Brush& brush) {
  Path path;
  for (size_t i = 0; i + 3 < ltrb.size(); i += 4) {
    double l = Clamp(ltrb[i]), t = Clamp(ltrb[i + 1]), r = Clamp(ltrb[i + 2]), b = Clamp(ltrb[i + 3]);
    path.MoveTo({l, t});
    path.LineTo({r, t});
    path.LineTo({r, b});
    path.LineTo({l, b});
    path.Close();
  }
  if (path.Empty() || pathOpen_) return;
  if (cr_ == nullptr) {
    Measure(path);
    return;
  }
  FillWith(path, brush, false);
}

void Canvas::FillLogicalRects(const std::vector<double>& ltrb, const Brush& brush) {
  Affine m = LogicalToOutput();
  Path path;
  for (size_t i = 0; i + 3 < ltrb.size(); i += 4) {
    double l = ltrb[i], t = ltrb[i + 1], r = ltrb[i + 2], b = ltrb[i + 3];
    path.MoveTo(Map(m, {l, t}));
    path.LineTo(Map(m, {r, t}));
    path.LineTo(Map(m, {r, b}));
    path.LineTo(Map(m, {l, b}));
    path.Close();
  }
  if (path.Empty() || pathOpen_) return;
  if (cr_ == nullptr) {
    Measure(path);
    return;
  }
  FillWith(path, brush, false);
}

void Canvas::PatBlt(double x, double y, double w, double h, uint32_t rop) {
  Affine m = LogicalToOutput();
  Path path;
  path.MoveTo(Map(m, {x, y}));
  path.LineTo(Map(m, {x + w, y}));
  path.LineTo(Map(m, {x + w, y + h}));
  path.LineTo(Map(m, {x, y + h}));
  path.Close();
  if (pathOpen_) return;
  if (cr_ == nullptr) {
    Measure(path);
    return;
  }
  int rop3 = (rop >> 16) & 0xFF;
  if (rop3 == 0xAA) return;  // destination unchanged
  if (!Spend(path, 1)) return;
  cairo_save(cr_);
  SetCairoPath(path);
  bool paint = true;
  switch (rop3) {
    case 0x00: cairo_set_source_rgb(cr_, 0, 0, 0); break;
    case 0xFF: cairo_set_source_rgb(cr_, 1, 1, 1); break;
    case 0x55:
      cairo_set_source_rgb(cr_, 1, 1, 1);
      cairo_set_operator(cr_, CAIRO_OPERATOR_DIFFERENCE);
      break;
    default: {
      int saved = state_.rop2;
      state_.rop2 = 13;
      paint = state_.brush.style != 1 && SetBrushSource(state_.brush);
      state_.rop2 = saved;
      if (rop3 == 0x5A) cairo_set_operator(cr_, CAIRO_OPERATOR_DIFFERENCE);
      break;
    }
  }
  if (paint) {
    cairo_fill(cr_);
    ++stats_.drawn;
  }
  cairo_restore(cr_);
}

// ---- Text ---------------------------------------------------------------------------------

void Canvas::Text(Point ref, const TextRun& run, uint32_t options, const double* rect) {
  const Affine m = LogicalToOutput();
  const DcState& s = state_;
  constexpr uint32_t kOpaque = 0x0002, kClipped = 0x0004, kGlyphIndex = 0x0010;
  Path rectPath;
  if (rect != nullptr) {
    rectPath.MoveTo(Map(m, {rect[0], rect[1]}));
    rectPath.LineTo(Map(m, {rect[2], rect[1]}));
    rectPath.LineTo(Map(m, {rect[2], rect[3]}));
    rectPath.LineTo(Map(m, {rect[0], rect[3]}));
    rectPath.Close();
  }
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

// ---- Bitmaps ------------------------------------------------------------------------------

void Canvas::Bitmap(cairo_surface_t* src, double sx, double sy, double sw, double sh, double dx,
                    double dy, double dw, double dh, uint32_t rop, bool sourceAlpha,
                    int transparentRgb, double opacity) {
  if (src == nullptr || sw == 0 || sh == 0 || dw == 0 || dh == 0) return;
  if (!std::isfinite(sw * sh * dw * dh)) return;
  const Affine m = LogicalToOutput();
  Path dest;
  dest.MoveTo(Map(m, {dx, dy}));
  dest.LineTo(Map(m, {dx + dw, dy}));
  dest.LineTo(Map(m, {dx + dw, dy + dh}));
  dest.LineTo(Map(m, {dx, dy + dh}));
  dest.Close();
  if (pathOpen_) return;
  if (cr_ == nullptr) {
    Measure(dest);
    return;
  }
  Affine toLogical{dw / sw, 0, 0, dh / sh, dx - sx * dw / sw, dy - sy * dh / sh};
  Affine toOutput = toLogical.Then(m), inv;
  if (!toOutput.Invert(inv)) return;
  int rop3 = (rop >> 16) & 0xFF;
  if (rop3 == 0xAA) return;
  if (!Spend(dest, 1)) return;
  cairo_save(cr_);
  SetCairoPath(dest);
  cairo_clip(cr_);
  // Operations that use no source.
  switch (rop3) {
    case 0x00:
    case 0xFF:
      cairo_set_source_rgb(cr_, rop3 ? 1 : 0, rop3 ? 1 : 0, rop3 ? 1 : 0);
      cairo_paint(cr_);
      cairo_restore(cr_);
      ++stats_.drawn;
      return;
    case 0x55:
      cairo_set_source_rgb(cr_, 1, 1, 1);
      cairo_set_operator(cr_, CAIRO_OPERATOR_DIFFERENCE);
      cairo_paint(cr_);
      cairo_restore(cr_);
      ++stats_.drawn;
      return;
    case 0xF0:
    case 0x5A:
      cairo_restore(cr_);
      PatBlt(dx, dy, dw, dh, rop);
      return;
    default: break;
  }
  cairo_surface_t* used = src;
  SurfaceRef keyed;
  if (transparentRgb >= 0) {
    // Pixels of the transparent colour are left out.
    int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
    keyed = WrapSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
    if (keyed) {
      cairo_surface_flush(src);
      cairo_surface_flush(keyed.get());
      const uint8_t* in = cairo_image_surface_get_data(src);
      uint8_t* out = cairo_image_surface_get_data(keyed.get());
      int sin = cairo_image_surface_get_stride(src), sout = cairo_image_surface_get_stride(keyed.get());
      for (int y = 0; y < h; ++y) {
        const uint32_t* a = reinterpret_cast<const uint32_t*>(in + size_t(y) * sin);
        uint32_t* b = reinterpret_cast<uint32_t*>(out + size_t(y) * sout);
        for (int x = 0; x < w; ++x) b[x] = (a[x] & 0xFFFFFF) == uint32_t(transparentRgb) ? 0 : a[x];
      }
      cairo_surface_mark_dirty(keyed.get());
      used = keyed.get();
    }
  }
  cairo_pattern_t* p = cairo_pattern_create_for_surface(used);
  cairo_matrix_t pm;
  cairo_matrix_init(&pm, inv.a, inv.b, inv.c, inv.d, inv.e, inv.f);
  cairo_pattern_set_matrix(p, &pm);
  cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
  double scale = std::min(Length(toOutput.ApplyVector({1, 0})), Length(toOutput.ApplyVector({0, 1})));
  cairo_pattern_set_filter(p, scale < 1 ? CAIRO_FILTER_GOOD
                              : state_.stretchMode == 4 ? CAIRO_FILTER_BILINEAR
                                                        : CAIRO_FILTER_NEAREST);
  bool invert = rop3 == 0x33 || rop3 == 0x22 || rop3 == 0xBB;
  cairo_operator_t op = CAIRO_OPERATOR_OVER;
  switch (rop3) {
    case 0xEE: case 0xBB: op = CAIRO_OPERATOR_LIGHTEN; break;   // source OR destination
    case 0x88: case 0x22: op = CAIRO_OPERATOR_DARKEN; break;    // source AND destination
    case 0x66: op = CAIRO_OPERATOR_DIFFERENCE; break;           // source XOR destination
    default: break;
  }
  if (invert) {
    cairo_push_group(cr_);
    cairo_set_source_rgb(cr_, 1, 1, 1);
    cairo_paint(cr_);
    cairo_set_source(cr_, p);
    cairo_set_operator(cr_, CAIRO_OPERATOR_DIFFERENCE);
    cairo_paint(cr_);
    cairo_pop_group_to_source(cr_);
  } else {
    cairo_set_source(cr_, p);
  }
  cairo_set_operator(cr_, op);
  if (sourceAlpha && opacity < 1.0) cairo_paint_with_alpha(cr_, std::clamp(opacity, 0.0, 1.0));
  else cairo_paint(cr_);
  cairo_pattern_destroy(p);
  cairo_restore(cr_);
  ++stats_.drawn;
}

void Canvas::GradientRect(Point a, Point b, const double* rgbA, const double* rgbB, bool vertical) {
  const Affine m = LogicalToOutput();
  Path path;
  path.MoveTo(Map(m, {a.x, a.y}));
  path.LineTo(Map(m, {b.x, a.y}));
  path.LineTo(Map(m, {b.x, b.y}));
  path.LineTo(Map(m, {a.x, b.y}));
  path.Close();
  if (pathOpen_) return;
  if (cr_ == nullptr) {
    Measure(path);
    return;
  }
  if (!Spend(path, 1)) return;
  Point p0 = Map(m, a), p1 = Map(m, vertical ? Point{a.x, b.y} : Point{b.x, a.y});
  cairo_pattern_t* g = cairo_pattern_create_linear(p0.x, p0.y, p1.x, p1.y);
  cairo_pattern_add_color_stop_rgb(g, 0, rgbA[0], rgbA[1], rgbA[2]);
  cairo_pattern_add_color_stop_rgb(g, 1, rgbB[0], rgbB[1], rgbB[2]);
  cairo_pattern_set_extend(g, CAIRO_EXTEND_PAD);
  cairo_save(cr_);
  cairo_set_source(cr_, g);
  SetCairoPath(path);
  cairo_fill(cr_);
  cairo_restore(cr_);
  cairo_pattern_destroy(g);
  ++stats_.drawn;
}

void Canvas::GouraudTriangle(const Point* pts, const double (*rgb)[3]) {
  const Affine m = LogicalToOutput();
  Point q[3];
  Path path;
  for (int i = 0; i < 3; ++i) {
    q[i] = Map(m, pts[i]);
    if (i == 0) path.MoveTo(q[i]);
    else path.LineTo(q[i]);
  }
  path.Close();
  if (pathOpen_) return;
  if (cr_ == nullptr) {
    Measure(path);
    return;
  }
  if (!Spend(path, 1)) return;
  // cairo subdivides a mesh patch by its whole size, visible or not, so a triangle reaching far
  // off the picture takes minutes. The triangle is clipped to the picture first and the part
  // left is drawn as a fan of patches; the colour is affine in the position, so each new corner
  // takes the colour of its barycentric weights and the shading is the same.
  const double area =
      (q[1].x - q[0].x) * (q[2].y - q[0].y) - (q[2].x - q[0].x) * (q[1].y - q[0].y);
  if (!(std::fabs(area) > 1e-12)) return;
  std::vector<Point> poly(q, q + 3);
  // Half-planes a·x + b·y + c >= 0 of the picture, one pixel wider on every side.
  const double edges[4][3] = {
      {1, 0, 1.0}, {-1, 0, width_ + 1.0}, {0, 1, 1.0}, {0, -1, height_ + 1.0}};
  for (const auto& e : edges) {
    std::vector<Point> kept;
    for (size_t i = 0; i < poly.size(); ++i) {
      const Point a = poly[i], b = poly[(i + 1) % poly.size()];
      const double da = e[0] * a.x + e[1] * a.y + e[2], db = e[0] * b.x + e[1] * b.y + e[2];
      if (da >= 0) kept.push_back(a);
      if ((da >= 0) != (db >= 0)) {
        const double t = da / (da - db);
        kept.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
      }
    }
    poly.swap(kept);
    if (poly.size() < 3) return;
  }
  auto colourAt = [&](const Point& p, double out[3]) {
    const double dx = p.x - q[0].x, dy = p.y - q[0].y;
    const double w1 = (dx * (q[2].y - q[0].y) - (q[2].x - q[0].x) * dy) / area;
    const double w2 = ((q[1].x - q[0].x) * dy - dx * (q[1].y - q[0].y)) / area;
    const double w0 = 1 - w1 - w2;
    for (int k = 0; k < 3; ++k)
      out[k] = std::clamp(w0 * rgb[0][k] + w1 * rgb[1][k] + w2 * rgb[2][k], 0.0, 1.0);
  };
  cairo_pattern_t* mesh = cairo_pattern_create_mesh();
  for (size_t i = 1; i + 1 < poly.size(); ++i) {
    const Point corner[3] = {poly[0], poly[i], poly[i + 1]};
    cairo_mesh_pattern_begin_patch(mesh);
    cairo_mesh_pattern_move_to(mesh, corner[0].x, corner[0].y);
    cairo_mesh_pattern_line_to(mesh, corner[1].x, corner[1].y);
    cairo_mesh_pattern_line_to(mesh, corner[2].x, corner[2].y);
    for (int k = 0; k < 3; ++k) {
      double c[3];
      colourAt(corner[k], c);
      cairo_mesh_pattern_set_corner_color_rgb(mesh, k, c[0], c[1], c[2]);
    }
    cairo_mesh_pattern_end_patch(mesh);
  }
  cairo_save(cr_);
  cairo_set_source(cr_, mesh);
  SetCairoPath(path);
  cairo_fill(cr_);
  cairo_restore(cr_);
  cairo_pattern_destroy(mesh);
  ++stats_.drawn;
}

// ---- Paths --------------------------------------------------------------------------------

void Canvas::BeginPath() {
  pathOpen_ = true;
  pathDone_ = false;
  path_.ops.clear();
}

void Canvas::EndPath() {
  if (!pathOpen_) return;
  pathOpen_ = false;
  pathDone_ = true;
}

void Canvas::AbortPath() {
  pathOpen_ = false;
  pathDone_ = false;
  path_.ops.clear();
}

void Canvas::CloseFigure() {
  if (pathOpen_ && !path_.Empty() && path_.ops.back().kind != PathOp::Close) path_.Close();
}

Path Canvas::TakePath() {
  pathOpen_ = false;
  pathDone_ = false;
  Path path;
  path.ops.swap(path_.ops);
  return path;
}

void Canvas::FillPath() {
  Path path = TakePath();
  Emit(path, true, false);
}

void Canvas::StrokePath() {
  Path path = TakePath();
  Emit(path, false, true);
}

void Canvas::StrokeAndFillPath() {
  Path path = TakePath();
  // Open figures are closed before they are filled and outlined.
  Path closed;
  for (size_t i = 0; i < path.ops.size(); ++i) {
    if (path.ops[i].kind == PathOp::Move && i > 0 && closed.ops.back().kind != PathOp::Close)
      closed.Close();
    closed.ops.push_back(path.ops[i]);
  }
  if (!closed.Empty() && closed.ops.back().kind != PathOp::Close) closed.Close();
  Emit(closed, true, true);
}

void Canvas::SelectClipPath(int mode) {
  auto path = std::make_shared<Path>(TakePath());
  if (path->Empty()) return;
  if (mode == 5) {  // RGN_COPY
    state_.clip.clear();
    state_.clipRectSet = false;
  } else if (mode == 2 || mode == 3) {
    // A union or exclusive-or with the clip cannot make it smaller: the clip is dropped.
    state_.clip.clear();
    state_.clipRectSet = false;
    ApplyClip();
    return;
  }
  if (state_.clip.size() < kMaxClipOps)
    state_.clip.push_back({mode == 4, state_.polyFillMode != 2, std::move(path)});
  ApplyClip();
}

// ---- Clipping -----------------------------------------------------------------------------

void Canvas::ApplyClip() {
  if (cr_ == nullptr) return;
  // Clipping paths are built anew at every change; their size counts as work.
  size_t ops = 0;
  for (const ClipOp& op : state_.clip)
    if (op.path) ops += op.path->ops.size();
  SpendArea(double(ops) * 64);
  cairo_reset_clip(cr_);
  if (state_.clipRectSet) {
    cairo_new_path(cr_);
    double w = std::max(0.0, state_.clipRight - state_.clipLeft);
    double h = std::max(0.0, state_.clipBottom - state_.clipTop);
    cairo_rectangle(cr_, state_.clipLeft, state_.clipTop, w, h);
    cairo_clip(cr_);
  }
  for (const ClipOp& op : state_.clip) {
    if (!op.path) continue;
    SetCairoPath(*op.path);
    if (op.exclude) {
      cairo_rectangle(cr_, -kCoordLimit, -kCoordLimit, 2 * kCoordLimit, 2 * kCoordLimit);
      cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
    } else {
      cairo_set_fill_rule(cr_, op.evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    }
    cairo_clip(cr_);
  }
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  cairo_new_path(cr_);
}

void Canvas::IntersectClipRect(double l, double t, double r, double b) {
  Affine m = LogicalToOutput();
  Point p[4] = {Map(m, {l, t}), Map(m, {r, t}), Map(m, {r, b}), Map(m, {l, b})};
  if (std::fabs(m.b) < 1e-12 && std::fabs(m.c) < 1e-12) {
    double x0 = std::min(p[0].x, p[2].x), x1 = std::max(p[0].x, p[2].x);
    double y0 = std::min(p[0].y, p[2].y), y1 = std::max(p[0].y, p[2].y);
    if (state_.clipRectSet) {
      x0 = std::max(x0, state_.clipLeft);
      y0 = std::max(y0, state_.clipTop);
      x1 = std::min(x1, state_.clipRight);
      y1 = std::min(y1, state_.clipBottom);
    }
    state_.clipRectSet = true;
    state_.clipLeft = x0;
    state_.clipTop = y0;
    state_.clipRight = x1;
    state_.clipBottom = y1;
  } else if (state_.clip.size() < kMaxClipOps) {
    auto path = std::make_shared<Path>();
    path->MoveTo(p[0]);
    for (int i = 1; i < 4; ++i) path->LineTo(p[i]);
    path->Close();
    state_.clip.push_back({false, false, std::move(path)});
  }
  ApplyClip();
}

void Canvas::ExcludeClipRect(double l, double t, double r, double b) {
  if (state_.clip.size() >= kMaxClipOps) return;
  Affine m = LogicalToOutput();
  auto path = std::make_shared<Path>();
  path->MoveTo(Map(m, {l, t}));
  path->LineTo(Map(m, {r, t}));
  path->LineTo(Map(m, {r, b}));
  path->LineTo(Map(m, {l, b}));
  path->Close();
  state_.clip.push_back({true, false, std::move(path)});
  ApplyClip();
}

void Canvas::OffsetClip(double dx, double dy) {
  Point d = LogicalToOutput().ApplyVector({dx, dy});
  if (!std::isfinite(d.x) || !std::isfinite(d.y)) return;
  if (state_.clipRectSet) {
    state_.clipLeft = Clamp(state_.clipLeft + d.x);
    state_.clipRight = Clamp(state_.clipRight + d.x);
    state_.clipTop = Clamp(state_.clipTop + d.y);
    state_.clipBottom = Clamp(state_.clipBottom + d.y);
  }
  for (ClipOp& op : state_.clip) {
    if (!op.path) continue;
    auto moved = std::make_shared<Path>(*op.path);
    for (PathOp& o : moved->ops)
      for (Point& p : o.p) p = {Clamp(p.x + d.x), Clamp(p.y + d.y)};
    op.path = std::move(moved);
  }
  ApplyClip();
}

void Canvas::ResetClip() {
  state_.clip.clear();
  state_.clipRectSet = false;
  ApplyClip();
}

void Canvas::SelectClipRects(const std::vector<double>& ltrb, int mode) {
  auto path = std::make_shared<Path>();
  for (size_t i = 0; i + 3 < ltrb.size(); i += 4) {
    double l = Clamp(ltrb[i]), t = Clamp(ltrb[i + 1]), r = Clamp(ltrb[i + 2]), b = Clamp(ltrb[i + 3]);
    path->MoveTo({l, t});
    path->LineTo({r, t});
    path->LineTo({r, b});
    path->LineTo({l, b});
    path->Close();
  }
  switch (mode) {
    case 5:  // RGN_COPY: the region becomes the clip (none without one)
      state_.clip.clear();
      state_.clipRectSet = false;
      if (path->Empty()) break;
      if (ltrb.size() == 4) {
        state_.clipRectSet = true;
        state_.clipLeft = std::min(ltrb[0], ltrb[2]);
        state_.clipRight = std::max(ltrb[0], ltrb[2]);
        state_.clipTop = std::min(ltrb[1], ltrb[3]);
        state_.clipBottom = std::max(ltrb[1], ltrb[3]);
      } else {
        state_.clip.push_back({false, false, std::move(path)});
      }
      break;
    case 1:  // RGN_AND
      if (state_.clip.size() < kMaxClipOps) state_.clip.push_back({false, false, std::move(path)});
      break;
    case 4:  // RGN_DIFF
      if (!path->Empty() && state_.clip.size() < kMaxClipOps)
        state_.clip.push_back({true, false, std::move(path)});
      break;
    default:  // RGN_OR, RGN_XOR: never smaller than the clip alone; the clip is dropped
      state_.clip.clear();
      state_.clipRectSet = false;
      break;
  }
  ApplyClip();
}

// ---- Saved states -------------------------------------------------------------------------

void Canvas::SaveDC() {
  if (saved_.size() < kMaxSavedStates) saved_.push_back(state_);
}

void Canvas::RestoreDC(int which) {
  if (saved_.empty() || which == 0) return;
  size_t target;
  if (which < 0) {
    if (size_t(-int64_t(which)) > saved_.size()) return;
    target = saved_.size() - size_t(-int64_t(which));
  } else {
    if (size_t(which) > saved_.size()) return;
    target = size_t(which) - 1;
  }
  state_ = saved_[target];
  saved_.resize(target);
  ApplyClip();
}

}  // namespace metafile
