// Text overlay: a text of one or more lines drawn into an image in one colour, optionally on a
// filled box with rounded corners whose fill can be blended with the picture. The glyphs come
// from a TextRenderer (white on black); everything else is computed here.
#pragma once

#include <cstdint>
#include <string>

#include "image/image.h"
#include "platform/text_renderer.h"

// The font description of a text box, in the shape of the platform's logical font record.
// Only height, weight, italic, underline and face name are used for drawing.
struct TextBoxFont {
  int32_t height = 0;  // positive: the character cell height in pixels
  int32_t width = 0;
  int32_t escapement = 0;
  int32_t orientation = 0;
  int32_t weight = 0;  // 700 bold, 0 the default weight
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strikeOut = 0;
  uint8_t charSet = 0;
  uint8_t outPrecision = 0;
  uint8_t clipPrecision = 0;
  uint8_t quality = 0;
  uint8_t pitchAndFamily = 0;
  std::string faceName;  // at most kTextBoxFaceBytes bytes are used
};

constexpr size_t kTextBoxTextBytes = 4095;
constexpr size_t kTextBoxFaceBytes = 31;

struct TextBoxInfo {
  std::string text;  // UTF-8; carriage returns separate lines; at most kTextBoxTextBytes used
  TextBoxFont font;
  uint32_t textColor = 0;  // 0x00BBGGRR, red in the lowest byte
  int32_t alignment = 0;   // 0 left, 1 centre, 2 right
  // Which row of the box sits at y: 0 its bottom row, 1 its middle, 2 its top row.
  int32_t verticalAnchor = 0;
  uint8_t background = 0;  // non-zero: draw the box
  uint32_t backgroundColor = 0;  // 0x00BBGGRR
  float opacity = 0;       // weight of the picture in the box fill, 0 ... 1
  uint8_t reserved = 0;
  uint8_t rounding = 0;    // corner radius in percent of one line's height, 0 ... 50
};

// Draws the text with its box's bottom row, middle row or top row at picture row y (counted
// from the top) as `verticalAnchor` says, and its left edge, middle or right neighbour column at
// x for left, centre or right alignment. Corrects an out-of-range alignment (to centre),
// vertical anchor (to the bottom row), rounding (to 10) or opacity (to 0) in `info`. Returns
// -1 when the image has no pixels and 1 otherwise, also when nothing could be drawn (an empty
// text, a font or raster that cannot be made). `renderer` none means the system renderer.
// writeAlpha also stores the fourth byte of the written colours (0) into the alpha plane.
int DrawTextBox(Image& target, TextRenderer* renderer, int x, int y, TextBoxInfo& info,
                bool writeAlpha);

// The text and face name as they are drawn: cut at the first zero byte and to their byte
// limits, never inside a UTF-8 sequence.
std::string TextBoxText(const TextBoxInfo& info);
std::string TextBoxFaceName(const TextBoxInfo& info);
