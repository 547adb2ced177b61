// The canvas's path bracket (figures gathered between BeginPath and EndPath, then filled,
// stroked or made the clip) and its clipping: rectangles and regions intersected or excluded,
// kept as one rectangle where they allow and as cairo clip steps otherwise.
#include <algorithm>
#include <cmath>
#include <memory>

#include "image/metafile/metafile_canvas.h"
#include "image/metafile/metafile_canvas_parts.h"

namespace metafile {

namespace {

constexpr size_t kMaxClipOps = 64;

}  // namespace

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

}  // namespace metafile
