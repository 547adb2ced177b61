#include "app/preview_layout.h"

#include <cmath>

double RoundZoom(double zoom) { return std::nearbyint(zoom / 0.00001) * 0.00001; }

double ZoomInStep(double zoom) {
  // A picture fitted below the ladder can still be zoomed in: up to its first level.
  if (zoom < kZoomLadder.front()) return kZoomLadder.front();
  for (size_t i = 0; i + 1 < kZoomLadder.size(); ++i)
    if (kZoomLadder[i] <= zoom && zoom < kZoomLadder[i + 1]) return kZoomLadder[i + 1];
  return zoom;
}

double ZoomOutStep(double zoom) {
  if (zoom > kZoomLadder.back()) return kZoomLadder.back();
  for (size_t i = 0; i + 1 < kZoomLadder.size(); ++i)
    if (kZoomLadder[i] < zoom && zoom <= kZoomLadder[i + 1]) return kZoomLadder[i];
  return zoom;
}

PreviewLayout ComputePreviewLayout(const PreviewLayoutInput& in) {
  PreviewLayout out;
  const int pw = in.paneWidth, ph = in.paneHeight;
  double zoom = in.zoom == 0 ? 0.00000001 : in.zoom;
  int offX = in.offsetX, offY = in.offsetY;
  double scale = 1;
  PreviewRect& r = out.rect;

  // The drawn edges of the zoomed picture for the current offsets.
  auto zoomedEdges = [&] {
    r.left = -offX;
    r.top = -offY;
    r.right = int(in.imageWidth * zoom - offX);
    r.bottom = int(in.imageHeight * zoom - offY);
  };

  if (in.fit) {
    int w = in.imageWidth < 1 ? 1 : in.imageWidth;
    int h = in.imageHeight;
    scale = double(pw) / w;
    int drawnW = pw;
    int drawnH = int(h * scale);
    if (drawnH > ph) {
      if (h < 1) h = 1;
      scale = double(ph) / h;
      drawnH = ph;
      drawnW = int(w * scale);
    }
    if (w < pw && h < ph) {
      drawnW = w;
      drawnH = h;
    }
    offX = offY = 0;
    r = {0, 0, drawnW, drawnH};
  } else {
    if (in.imageWidth * zoom <= pw) offX = 0;
    if (in.imageHeight * zoom <= ph) offY = 0;
    zoomedEdges();
  }

  if (r.Width() > pw) {
    out.showScrollX = true;
    out.scrollMaxX = r.Width() - pw;
    if (out.scrollMaxX < offX) {
      offX = out.scrollMaxX;
      r.left = -offX;
      r.right = int(in.imageWidth * zoom - offX);
    }
  }
  if (r.Height() > ph) {
    out.showScrollY = true;
    out.scrollMaxY = r.Height() - ph;
    if (out.scrollMaxY < offY) {
      offY = out.scrollMaxY;
      r.top = -offY;
      r.bottom = int(in.imageHeight * zoom - offY);
    }
  }

  if (r.Width() < pw) {
    int left = pw / 2 - r.Width() / 2;
    r.right += left - r.left;
    r.left = left;
  }
  if (r.Height() < ph) {
    int top = ph / 2 - r.Height() / 2;
    r.bottom += top - r.top;
    r.top = top;
  }

  out.offsetX = offX;
  out.offsetY = offY;
  if (in.fit) {
    out.shownZoom = scale > 1 ? 1 : scale;
    out.zoom = RoundZoom(out.shownZoom);
  } else {
    out.shownZoom = zoom;
    out.zoom = zoom;
  }
  return out;
}
