// The canvas's device context: construction, the mapping from logical units to output pixels
// (affine transforms, mapping modes, window and viewport, the base transform), colour
// references, stock objects, shared cairo surfaces and the pattern budget, and saving and
// restoring the state.
#include "image/metafile/metafile_canvas.h"

#include <algorithm>
#include <cmath>

#include "image/metafile/metafile_canvas_parts.h"

namespace metafile {

namespace {

constexpr size_t kMaxSavedStates = 1024;
constexpr uint64_t kPatternBudget = 256ull << 20;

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

void Canvas::AddMappedRect(Path& path, const Affine& m, double l, double t, double r,
                           double b) const {
  path.MoveTo(Map(m, {l, t}));
  path.LineTo(Map(m, {r, t}));
  path.LineTo(Map(m, {r, b}));
  path.LineTo(Map(m, {l, b}));
  path.Close();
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
