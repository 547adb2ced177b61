// Drawing on the canvas: the work budget and the bounds of measuring canvases, figures handed
// to cairo, binary raster operations, brushes and pens, and the figure primitives (lines,
// polygons, Béziers, rectangles, ellipses, arcs, pixels, rectangle fills, pattern blits).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "image/metafile/metafile_canvas.h"
#include "image/metafile/metafile_canvas_parts.h"

namespace metafile {

namespace {

// Bézier handle length of a quarter ellipse.
constexpr double kKappa = 0.5522847498307936;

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

bool Canvas::PaintsNow(const Path& path) {
  if (pathOpen_) return false;
  if (cr_ == nullptr) {
    Measure(path);
    return false;
  }
  return true;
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
  if (path.Empty() || !PaintsNow(path)) return;
  FillWith(path, brush, false);
}

void Canvas::FillLogicalRects(const std::vector<double>& ltrb, const Brush& brush) {
  Affine m = LogicalToOutput();
  Path path;
  for (size_t i = 0; i + 3 < ltrb.size(); i += 4)
    AddMappedRect(path, m, ltrb[i], ltrb[i + 1], ltrb[i + 2], ltrb[i + 3]);
  if (path.Empty() || !PaintsNow(path)) return;
  FillWith(path, brush, false);
}

void Canvas::PatBlt(double x, double y, double w, double h, uint32_t rop) {
  Affine m = LogicalToOutput();
  Path path;
  AddMappedRect(path, m, x, y, x + w, y + h);
  if (!PaintsNow(path)) return;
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

}  // namespace metafile
