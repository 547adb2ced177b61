// Watermarks: a picture or a text laid over an image at one of nine anchors with a margin, at a
// chosen opacity, once or tiled over the whole image. Positions count from the top-left corner.
#pragma once

#include <cstdint>
#include <string>

#include "image/image.h"
#include "platform/text_renderer.h"

// The mark as the blending takes it: 24 bits with an alpha plane. The alpha comes from the
// source's alpha plane, its colour table's fourth bytes (when the table carries alpha), its
// transparent index or colour, and is 255 otherwise. False when the source has no pixels or
// memory runs out.
bool MakeMarkImage(const Image& source, Image& mark);

// The mark resized so that its longer side is `percent` of the picture's shorter side (at least
// one pixel), aspect ratio kept; percent 0 or less leaves it at its own size.
bool ScaleMark(Image& mark, int pictureWidth, int pictureHeight, double percent);

// The top-left corner of a width × height mark at the anchor (the nine points of a 3 × 3 grid,
// row by row from the top; other values are the centre), `margin` pixels in from the sides it
// is flush with.
void MarkPosition(int anchor, int margin, int pictureWidth, int pictureHeight, int width,
                  int height, int64_t& left, int64_t& top);

// Lays the mark (made by MakeMarkImage) over the picture at (left, top): each pixel weighs the
// mark by its alpha times opacity (0 … 1), over the picture's own alpha where it has an alpha
// plane. Parts outside the picture are left out. A palette picture is raised to 24 bits first.
// False when the picture has no pixels or cannot be raised, or when stopped.
bool BlendMark(Image& target, const Image& mark, int64_t left, int64_t top, double opacity);

// The mark at the anchor, or with `tiled` repeated over the whole picture in a grid whose tiles
// are `margin` pixels apart and one of which sits at the anchor's place.
bool DrawWatermark(Image& target, const Image& mark, int anchor, int margin, double opacity,
                   bool tiled);

// How a text mark stands out from any background.
namespace TextMarkEdge {
enum : int { None = 0, Shadow = 1, Outline = 2 };
}

// A text as a mark: the glyphs in `colour`, with a shadow (down and to the right) or an outline
// around them in `edgeColour`, both `edge` pixels wide (at least one, by default a twelfth of
// the line height). False for an empty text or when the font or raster cannot be made.
bool MakeTextMark(TextRenderer& renderer, const TextFontSpec& font, const std::string& text,
                  RGBQUAD colour, int edgeKind, RGBQUAD edgeColour, Image& mark, int edge = 0);
