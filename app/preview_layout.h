// The preview's arithmetic: where a picture goes in the pane, which scroll bars show, and the
// zoom ladder. Plain numbers only, so that the window, its tests and the benchmark share it.
#pragma once

#include <array>

struct PreviewRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

struct PreviewLayoutInput {
  int imageWidth = 0, imageHeight = 0;  // W and H of the preview image
  int paneWidth = 0, paneHeight = 0;    // PW and PH of the drawing surface
  bool fit = true;
  double zoom = 1;
  int offsetX = 0, offsetY = 0;  // the scroll positions: zoomed pixels scrolled off left and top
};

struct PreviewLayout {
  PreviewRect rect;  // the outlined rectangle; the picture fills it less one pixel each side
  bool showScrollX = false, showScrollY = false;
  int scrollMaxX = 0, scrollMaxY = 0;
  int offsetX = 0, offsetY = 0;  // the scroll positions after the layout
  double shownZoom = 1;          // the zoom the status shows (before rounding)
  double zoom = 1;               // the zoom kept for the next step (rounded in fit mode)
};

PreviewLayout ComputePreviewLayout(const PreviewLayoutInput& in);

// Rounds to 5 decimal places, halves to even.
double RoundZoom(double zoom);

inline constexpr std::array<double, 33> kZoomLadder = {
    0.00015, 0.00025, 0.0005, 0.001, 0.002, 0.003, 0.004, 0.005, 0.007, 0.01, 0.015,
    0.02,    0.03,    0.04,   0.05,  0.0625, 0.0833, 0.125, 0.167, 0.25, 0.33, 0.5,
    0.667,   1,       2,      3,     4,     5,     6,     7,     8,     12,    16};

// The next level up from `zoom` (the first level from below it; unchanged at the last and above).
double ZoomInStep(double zoom);
// The next level down from `zoom` (the last level from above it; unchanged at the first and
// below).
double ZoomOutStep(double zoom);
