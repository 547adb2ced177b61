// The steps every image takes just before it is saved: bringing it to what the output format
// can store (depth, size, palette), the transparent colour of the settings, and the codec's
// options (GIF and TIFF compression, WebP lossless, quality). Free functions of the settings record and the
// image, shared by the plain run, its worker threads, the join and the animation.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "convert/conversion_settings.h"
#include "image/image.h"

// Swaps red and blue and drops the top byte: settings colour (0x00BBGGRR) to image colour.
RGBQUAD ColorToImageColor(uint32_t color);
// One channel of `over` with opacity `alpha` (0 to 255) on top of `under`, rounded.
inline uint8_t BlendOver(uint8_t over, uint8_t under, uint8_t alpha) {
  return uint8_t((over * alpha + under * (255 - alpha) + 127) / 255);
}
// Puts the image's see-through parts on `background`: its alpha plane blended over it and
// dropped; a palette image's transparent index shows it and is no longer transparent. True
// when anything changed.
bool FlattenOnto(Image& image, RGBQUAD background);

// Told before a pre-save step that takes a while: the status text to show, and whether the
// progress times are to be brought up to date with it. The caller shows it and lets the host
// handle its events. Empty (as on a worker thread): nothing is shown.
using PreSaveStatus = std::function<void(const std::string& status, bool updateTimes)>;

// Depth, size and palette for `format`, then the transparent colour when the settings ask
// for one.
// A picture larger than the format allows is resized to fit with its aspect kept, which is
// told in `warnings` (when given); for a format without transparency, see-through parts are
// put on the settings' background colour.
// The size a width × height picture is resized to for `format`'s size limit (ICO, WBMP); false
// (with the size as it is) when it fits.
bool FitFormatLimit(int format, int width, int height, int& newWidth, int& newHeight);
void PrepareForSave(const ConversionSettings& settings, Image& image, int format,
                    const PreSaveStatus& status = {},
                    std::vector<std::string>* warnings = nullptr);
// Marks `color` transparent: index 0 and the colour itself on a 24-bit image; on a palette
// image the index of the first pixel (bottom row first) that shows the palette colour nearest
// to it (unchanged when no pixel does).
void SetTransparency(Image& image, RGBQUAD color);
// The setting that picks a format's codec choice (an index into its choices); -1 for a format
// without choices.
int CodecChoiceSetting(const ConversionSettings& settings, int format);
// The Settings page values that only one output format reads (its codec and encoder choices),
// by their key, with that format: a value given for another output type is warned about.
struct EncoderSetting {
  const char* key;
  int format;
};
const std::vector<EncoderSetting>& EncoderSettings();
// The codec options of the settings for `format`; a TIFF compression that only stores one bit
// or only 24 bits brings the image there first.
void ApplyCodecOptions(const ConversionSettings& settings, Image& image, int format);
// Whether a run may hand its JPEG inputs to the writer as they are: lossless JPEG XL output of a
// plain run with no step that changes pixels (no effect, no transparent colour, metadata kept),
// which the writer then stores as the JPEG recompressed. Turning a picture upright changes its
// pixels too; the caller checks that for each file.
bool RecompressesJpeg(const ConversionSettings& settings);
