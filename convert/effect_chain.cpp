// The effect chain, and what each effect does to an image with the record's parameters mapped
// onto the image operations' arguments.
#include "convert/effect_chain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

#include "convert/effect_apply.h"
#include "convert/effect_table.h"
#include "convert/frame_steps.h"
#include "convert/image_ops.h"
#include "convert/pre_save.h"
#include "image/image_file.h"
#include "image/ops/canvas.h"
#include "image/ops/color_depth.h"
#include "image/ops/convolve.h"
#include "image/ops/filters.h"
#include "image/ops/geometry.h"
#include "image/ops/levels.h"
#include "image/ops/resample.h"
#include "image/ops/text_box.h"
#include "image/ops/tone.h"
#include "image/ops/watermark.h"
#include "platform/profile.h"

std::string EffectFailure::Text() const {
  return effect + " failed" + (reason.empty() ? "" : ": " + reason);
}

namespace {

// The effect's name as the list shows it: its row caption without the mark of a settings
// dialog ("Add Text*" -> "Add Text").
std::string ShownEffectName(const EffectInfo& effect) {
  std::string name = effect.caption;
  if (!name.empty() && name.back() == '*') name.pop_back();
  return name;
}

}  // namespace

namespace {

std::vector<EffectFailure> ApplyChain(const ConversionSettings& settings, Image& image,
                                      const EffectStatus& status, const EffectSubject& subject) {
  std::vector<EffectFailure> failures;
  for (int row = 0; row < settings.EffectCount; ++row) {
    // Once cancelled the image is never saved: the rest of the chain is not worth running.
    if (CancelTokenSet(image.Settings())) break;
    for (int k = 0; k < EffectKindCount; ++k) {
      if (!settings.Do[k] || settings.Place[k] != row) continue;
      const EffectInfo& effect = EffectInfoOf(EffectKind(k));
      if (status) status(effect.status);
      // Cleared first, so that a text left by the load or an earlier effect is not taken for
      // this effect's.
      image.SetLastError("");
      // An operation that cancel stopped has not failed: the image is not saved anyway.
      const bool done = effect.applyFor != nullptr ? effect.applyFor(settings, image, subject)
                                                   : effect.apply(settings, image);
      if (!done && !CancelTokenSet(image.Settings()))
        failures.push_back({ShownEffectName(effect), image.LastError()});
      break;  // a row holds one effect: the first in the fixed order
    }
  }
  return failures;
}

}  // namespace

std::vector<EffectFailure> ApplyEffects(const ConversionSettings& settings, Image& image,
                                        const EffectStatus& status,
                                        const EffectSubject& subject) {
  // Every frame takes the chain with the same parameters; the status is told for the first.
  FrameSequencePtr frames = image.TakeFrames();
  std::vector<EffectFailure> failures = ApplyChain(settings, image, status, subject);
  if (!frames) return failures;
  for (auto& frame : frames->more) {
    if (CancelTokenSet(image.Settings())) break;
    ShareRunSettings(image, *frame);
    // A failure is told once, however many frames it met.
    for (EffectFailure& failure : ApplyChain(settings, *frame, {}, subject)) {
      bool told = false;
      for (const EffectFailure& f : failures) told = told || f.effect == failure.effect;
      if (!told) failures.push_back(std::move(failure));
    }
  }
  MatchFrameSizes(image, *frames);
  image.SetFrames(std::move(frames));
  return failures;
}

ConversionSettings WithProfileTextColor(const ConversionSettings& settings) {
  ConversionSettings run = settings;
  // The font colour as the drawing takes it (its low three bytes), unless the profile has one.
  const uint32_t chosen = settings.TextFont.color & 0x00FFFFFF;
  run.TextFont.color = uint32_t(GetProfileInt("TextTool", "fcolor", int(chosen)));
  return run;
}

int KernelCode(int index) { return index >= 0 && index <= 15 ? index + 1 : 2; }
int OverflowCode(int index) { return index >= 0 && index <= 5 ? index + 1 : 1; }

namespace {

// Values the image layer takes as one byte are clamped to its range, not wrapped.
uint8_t ClampByte(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// Sizes and positions computed from stored numbers stay within int: a settings file may hold
// any 32-bit value, and a result beyond int is then as far as int goes.
int ClampToInt(double v) {
  if (!(v > double(INT32_MIN))) return INT32_MIN;
  return v < double(INT32_MAX) ? int(v) : INT32_MAX;
}
int ClampToInt(int64_t v) {
  return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : int(v);
}

// n × numerator ÷ denominator rounded to nearest (halves up) and at least 1, for positive
// values; exact in 64 bits for any two ints.
int ScaledSide(int n, int numerator, int denominator) {
  const int64_t twice = 2 * int64_t(n) * int64_t(numerator);
  const int64_t v = (twice + denominator) / (2 * int64_t(denominator));
  return v < 1 ? 1 : ClampToInt(v);
}

}  // namespace

bool ResizeTarget(ResizeKind mode, int width, int height, int imageWidth, int imageHeight,
                  int& newWidth, int& newHeight) {
  switch (mode) {
    case ResizeKind::Fit: {
      // Fit inside width × height keeping the aspect ratio: the side that meets the box takes
      // its size, the other one follows.
      if (imageWidth <= 0 || imageHeight <= 0 || width <= 0 || height <= 0) return false;
      if (int64_t(width) * imageHeight <= int64_t(height) * imageWidth) {
        newWidth = width;
        newHeight = ScaledSide(imageHeight, width, imageWidth);
      } else {
        newHeight = height;
        newWidth = ScaledSide(imageWidth, height, imageHeight);
      }
      return true;
    }
    case ResizeKind::Percent:
      // Percentages of each side.
      if (imageWidth <= 0 || imageHeight <= 0 || width <= 0 || height <= 0) return false;
      newWidth = ScaledSide(imageWidth, width, 100);
      newHeight = ScaledSide(imageHeight, height, 100);
      return true;
    case ResizeKind::Both:
      newWidth = width;
      newHeight = height;
      return true;
    // The side that follows is truncated, but a very wide or very tall picture still gets
    // one pixel of it: a side of 0 would fail the resize and leave the picture at its size.
    case ResizeKind::ByWidth:
      if (imageWidth <= 0) return false;  // nothing to scale by
      newWidth = width;
      newHeight = ClampToInt(double(width) / double(imageWidth) * double(imageHeight));
      if (width > 0 && newHeight < 1) newHeight = 1;
      return true;
    case ResizeKind::ByHeight:
      if (imageHeight <= 0) return false;
      newHeight = height;
      newWidth = ClampToInt(double(height) / double(imageHeight) * double(imageWidth));
      if (height > 0 && newWidth < 1) newWidth = 1;
      return true;
    default:
      return false;
  }
}

namespace {

// The size the size-changing effects compute from: the file's full size when the reader shrank
// the picture on load, else the picture's own.
void SizeToComputeFrom(const Image& image, int& width, int& height) {
  const ImageSettings& settings = image.Settings();
  const bool shrunk = settings.fileWidth > 0 && settings.fileHeight > 0;
  width = shrunk ? settings.fileWidth : image.Width();
  height = shrunk ? settings.fileHeight : image.Height();
}

// After a size-changing effect the picture has the size the chain asked for.
void ForgetFileSize(Image& image) { image.Settings().fileWidth = image.Settings().fileHeight = 0; }

}  // namespace

bool ApplyResize(const ConversionSettings& s, Image& image) {
  if (!image.HasBlock()) return false;
  int fromW, fromH, w, h;
  SizeToComputeFrom(image, fromW, fromH);
  // A mode that leaves the picture, or nothing to scale by: not to be changed.
  if (!ResizeTarget(s.ResizeMode, s.ResizeWidth, s.ResizeHeight, fromW, fromH, w, h)) return true;
  // "Only shrink larger pictures": one that already lies within the target stays as it is.
  if (s.ResizeShrinkOnly && w >= fromW && h >= fromH) return true;
  const bool ok = ResizeImage(image, w, h, KernelCode(s.ResizeKernel),
                              OverflowCode(s.ResizeOverflow), nullptr, s.ResizeDisableAveraging);
  if (ok) ForgetFileSize(image);
  return ok;
}

bool ApplyBpp(const ConversionSettings& s, Image& image) {
  static const int bitsFor[] = {1, 4, 8};
  int bits = s.ReduceBpp >= 0 && s.ReduceBpp <= 2 ? bitsFor[s.ReduceBpp] : 24;
  if (!image.HasBlock()) return false;
  if (image.Bpp() > bits) return QuantizeTo(image, 1 << bits, bits);
  return IncreaseColorDepth(image, bits);
}

namespace {

// A palette or grey picture that cannot show a colour an effect paints with is raised to 24
// bits first, so that the colour comes out as chosen instead of as its nearest entry.
void MakeRoomForColor(Image& image, RGBQUAD color) {
  if (!PaletteHoldsColor(image, color)) IncreaseColorDepth(image, 24);
}

}  // namespace

bool ApplyThumbnail(const ConversionSettings& s, Image& image) {
  const RGBQUAD border = ColorToImageColor(s.ThumbColor);
  int fromW, fromH, w, h;
  SizeToComputeFrom(image, fromW, fromH);
  if (!image.HasBlock() ||
      !ThumbnailPictureSize(fromW, fromH, s.ThumbWidth, s.ThumbHeight, w, h))
    return false;
  if (w != s.ThumbWidth || h != s.ThumbHeight) MakeRoomForColor(image, border);
  const bool ok = MakeThumbnailOfSize(image, w, h, s.ThumbWidth, s.ThumbHeight, border);
  if (ok) ForgetFileSize(image);
  return ok;
}

bool ApplyDither(const ConversionSettings&, Image& image) { return DitherImage(image, 0); }

bool ApplyFlip(const ConversionSettings&, Image& image) { return FlipVertical(image); }
bool ApplyMirror(const ConversionSettings&, Image& image) { return MirrorHorizontal(image); }
bool ApplyRotate(const ConversionSettings& s, Image& image) {
  const RGBQUAD background = ColorToImageColor(s.RotateBackgroundColor);
  const int overflow = OverflowCode(s.RotateOverflow);
  if (image.HasBlock() && OverflowShowsFill(image, overflow) &&
      !RotationIsExact(image, float(s.RotateDegrees), s.RotateOptimizeRightAngles,
                       s.RotateKeepOriginalSize))
    MakeRoomForColor(image, background);
  return RotateImage(image, float(s.RotateDegrees), nullptr, KernelCode(s.RotateKernel), overflow,
              background, s.RotateOptimizeRightAngles, s.RotateKeepOriginalSize);
}
bool ApplyCrop(const ConversionSettings& s, Image& image) {
  return CropImage(image, s.CropLeft, s.CropTop, s.CropRight, s.CropBottom, nullptr);
}

bool ApplyAdjustRgb(const ConversionSettings& s, Image& image) {
  return ShiftChannels(image, s.AdjustRed, s.AdjustGreen, s.AdjustBlue);
}
bool ApplyGammaEffect(const ConversionSettings& s, Image& image) {
  return ApplyGamma(image, float(s.GammaGamma));
}
bool ApplyLight(const ConversionSettings& s, Image& image) {
  return AdjustLight(image, s.LightBrightness, s.LightContrast);
}
bool ApplyColorize(const ConversionSettings& s, Image& image) {
  return ColorizeImage(image, ClampByte(s.ColorizeHue), ClampByte(s.ColorizeSat), 1.0f);
}
bool ApplyThresholdEffect(const ConversionSettings& s, Image& image) {
  uint8_t level;
  if (s.ThresholdOptimal) {
    double optimum = ComputeOptimalThreshold(image);
    level = ClampByte(int(optimum));
  } else {
    level = ClampByte(s.ThresholdLevel);
  }
  return ApplyThreshold(image, level);
}
bool ApplyNegative(const ConversionSettings&, Image& image) { return InvertColors(image); }
bool ApplyGrayscale(const ConversionSettings&, Image& image) { return ConvertToGray(image); }

bool ApplyRepair(const ConversionSettings& s, Image& image) {
  return RepairImage(image, float(s.RepairRadius), s.RepairNiterations, s.RepairColorspace);
}
bool ApplyMedian(const ConversionSettings& s, Image& image) {
  return MedianFilter(image, s.MedianRadius);
}
bool ApplyDilate(const ConversionSettings& s, Image& image) {
  return DilateFilter(image, s.DilateRadius);
}
bool ApplyErode(const ConversionSettings& s, Image& image) {
  return ErodeFilter(image, s.ErodeRadius);
}

void TextAnchor(int align, int width, int height, int posX, int posY, int& x, int& y,
                int& alignment, int& vertical) {
  const int64_t w = width, h = height, px = posX, py = posY;
  const int64_t halfW = w / 2, halfH = h / 2;
  int64_t ax, ay;
  switch (align) {
    case 1: ax = px; ay = h - py; alignment = 0; vertical = 0; break;
    case 2: ax = w - px; ay = py; alignment = 2; vertical = 2; break;
    case 3: ax = w - px; ay = h - py; alignment = 2; vertical = 0; break;
    case 4: ax = halfW - px; ay = halfH - py; alignment = 1; vertical = 1; break;
    case 5: ax = halfW - px; ay = py; alignment = 1; vertical = 2; break;
    case 6: ax = halfW - px; ay = h - py; alignment = 1; vertical = 0; break;
    // 0 "Top Left", and any value the list does not offer.
    default: ax = px; ay = py; alignment = 0; vertical = 2; break;
  }
  x = ClampToInt(ax);
  y = ClampToInt(ay);
}

bool ApplyAddText(const ConversionSettings& s, Image& image) {
  int x, y, alignment, vertical;
  TextAnchor(s.TextAlign, image.Width(), image.Height(), s.TextPosX, s.TextPosY, x, y,
             alignment, vertical);
  TextBoxInfo info;
  // The drawing cuts text and face name to the record's limits at a character boundary.
  info.text = s.TextText;
  info.font.height = s.TextFont.size;
  info.font.weight = s.TextFont.bold ? 700 : 0;
  info.font.italic = s.TextFont.italic ? 1 : 0;
  info.font.underline = s.TextFont.underline ? 1 : 0;
  info.font.faceName = s.TextFont.name;
  // The font colour through the image layout and back keeps its low three bytes. A run has
  // folded the profile's text colour in already (WithProfileTextColor); it replaces the text
  // colour only, the box keeps the colour chosen for it.
  uint32_t c = RgbQuadToU32(ColorToImageColor(s.TextFont.color));
  info.textColor = ((c >> 16) & 0xFF) | (c & 0xFF00) | ((c & 0xFF) << 16);
  info.backgroundColor = s.TextBorderColor & 0x00FFFFFF;
  info.alignment = alignment;
  info.verticalAnchor = vertical;
  info.background = s.TextAddBackground ? 1 : 0;
  // The dialog's 0..100 is the box's opacity; the drawing weighs the picture by 1 - it.
  // 100 or more draws a solid box, 0 or less no box at all.
  if (s.TextOpacity <= 0) info.background = 0;
  info.opacity = s.TextOpacity >= 100 ? 0.0f : 1.0f - float(s.TextOpacity) / 100.0f;
  info.reserved = 0;
  info.rounding = ClampByte(s.TextRound);
  if (image.HasBlock() && !TextBoxText(info).empty()) {
    MakeRoomForColor(image, ColorToImageColor(info.textColor));
    if (info.background) MakeRoomForColor(image, ColorToImageColor(info.backgroundColor));
  }
  // A negative result is a failure; a text that could not be drawn leaves the picture as it
  // was and is not one.
  return DrawTextBox(image, nullptr, x, y, info, false) >= 0;
}

bool ApplySharpen(const ConversionSettings& s, Image& image) {
  return UnsharpMask(image, s.SharpenRadius, s.SharpenAmount / 100.0,
                     std::clamp(s.SharpenThreshold, 0, 255), s.SharpenPerChannel);
}

bool ApplyBlur(const ConversionSettings& s, Image& image) {
  return GaussianBlur(image, s.BlurRadius);
}

bool ApplyAutoLevels(const ConversionSettings& s, Image& image) {
  return AutoLevels(image, std::clamp(s.AutoLevelsBlack, 0, 500) / 10.0,
                    std::clamp(s.AutoLevelsWhite, 0, 500) / 10.0, s.AutoLevelsPerChannel);
}

bool ApplyNormalize(const ConversionSettings& s, Image& image) {
  return AutoLevels(image, 0, 0, s.NormalizePerChannel);
}

bool ApplyTrim(const ConversionSettings& s, Image& image) {
  return TrimBorder(image, std::clamp(s.TrimTolerance, 0, 255));
}

bool CanvasTarget(const ConversionSettings& s, int width, int height, int64_t& canvasWidth,
                  int64_t& canvasHeight, int64_t& left, int64_t& top) {
  // Borders of a stored file may be anything; none is below 0.
  const int64_t l = std::max(0, s.CanvasLeft), t = std::max(0, s.CanvasTop),
                r = std::max(0, s.CanvasRight), b = std::max(0, s.CanvasBottom);
  switch (s.CanvasMode) {
    case 0:
      // A picture already larger keeps that side: padding never cuts anything off.
      canvasWidth = std::max<int64_t>(width, s.CanvasWidth);
      canvasHeight = std::max<int64_t>(height, s.CanvasHeight);
      break;
    case 1: {
      int cw, ch;
      if (!AspectCanvasSize(width, height, s.CanvasWidth, s.CanvasHeight, cw, ch)) return false;
      canvasWidth = cw;
      canvasHeight = ch;
      break;
    }
    case 2:
    case 3: {
      // Percentages are of the shorter side, so that equal numbers give equal borders.
      const int64_t unit = std::min(width, height);
      auto side = [&](int64_t v) {
        return s.CanvasMode == 2 ? v : (v * unit * 2 + 100) / 200;
      };
      left = side(l);
      top = side(t);
      canvasWidth = int64_t(width) + left + side(r);
      canvasHeight = int64_t(height) + top + side(b);
      return true;
    }
    default:
      return false;
  }
  AnchorOffset(s.CanvasAnchor, canvasWidth, canvasHeight, width, height, left, top);
  return true;
}

bool ApplyCanvas(const ConversionSettings& s, Image& image) {
  if (!image.HasBlock()) return false;
  int64_t cw, ch, left, top;
  if (!CanvasTarget(s, image.Width(), image.Height(), cw, ch, left, top)) return true;
  if (cw == image.Width() && ch == image.Height()) return true;
  if (cw > INT32_MAX || ch > INT32_MAX) {
    image.SetLastError("IMAGE_MAX_MEMORY exceeded");
    return false;
  }
  return PlaceOnCanvas(image, int(cw), int(ch), int(left), int(top),
                       ColorToImageColor(s.CanvasColor), s.CanvasTransparent);
}

std::string ExpandMarkText(const std::string& text, const EffectSubject& subject,
                           std::time_t now) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '{') {
      out += text[i++];
      continue;
    }
    const size_t close = text.find('}', i);
    if (close == std::string::npos) {
      out += text.substr(i);
      break;
    }
    const std::string token = text.substr(i + 1, close - i - 1);
    if (token == "name") {
      out += std::filesystem::path(subject.path).stem().string();
    } else if (token == "n") {
      out += subject.number > 0 ? std::to_string(subject.number) : "";
    } else if (token == "date" || token.rfind("date:", 0) == 0) {
      const std::string format = token == "date" ? "%Y-%m-%d" : token.substr(5);
      std::tm local{};
      localtime_r(&now, &local);
      char buffer[256];
      const size_t n = format.empty() ? 0 : std::strftime(buffer, sizeof buffer, format.c_str(), &local);
      out.append(buffer, n);
    } else {
      out += text.substr(i, close - i + 1);  // not a token: kept as written
    }
    i = close + 1;
  }
  return out;
}

namespace {

// The watermark picture, read once and kept while its file stays the same (same size and
// modification time), so that a run reads it once whatever the number of files, and workers
// share it.
struct MarkSource {
  std::string path;
  uintmax_t size = 0;
  std::filesystem::file_time_type time{};
  std::shared_ptr<const Image> mark;
  std::string error;
};

std::shared_ptr<const Image> WatermarkSource(const std::string& path, std::string& error) {
  static std::mutex lock;
  static MarkSource cached;
  if (path.empty()) {
    error = "no watermark file is chosen";
    return nullptr;
  }
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  const auto time = ec ? std::filesystem::file_time_type{} : std::filesystem::last_write_time(path, ec);
  if (ec) {
    error = path + ": " + ec.message();
    return nullptr;
  }
  std::lock_guard<std::mutex> hold(lock);
  if (cached.path != path || cached.size != size || cached.time != time) {
    cached = MarkSource{path, size, time, nullptr, ""};
    Image loaded;
    auto mark = std::make_shared<Image>();
    if (!LoadImageFile(loaded, path.c_str(), FormatFromExtension(path)))
      cached.error = path + ": " + (loaded.LastError()[0] != '\0' ? loaded.LastError() : "cannot be read");
    else if (!MakeMarkImage(loaded, *mark))
      cached.error = path + ": " + (mark->LastError()[0] != '\0' ? mark->LastError() : "out of memory");
    else
      cached.mark = std::move(mark);
  }
  error = cached.error;
  return cached.mark;
}

}  // namespace

bool ApplyWatermark(const ConversionSettings& s, Image& image, const EffectSubject& subject) {
  if (!image.HasBlock()) return false;
  Image mark;
  if (s.WatermarkKind == 1) {
    const std::string text = ExpandMarkText(s.WatermarkText, subject, std::time(nullptr));
    if (text.empty()) return true;  // nothing to write
    TextFontSpec font;
    font.faceName = s.WatermarkFontName;
    font.height = std::clamp(s.WatermarkFontSize, 1, 1000);
    font.weight = s.WatermarkFontBold ? 700 : 0;
    const RGBQUAD colour = ColorToImageColor(s.WatermarkColor);
    // The shadow or outline contrasts with the text, so that it reads on any background.
    const RGBQUAD edge = GrayLevel(colour) >= 128 ? MakeRgbQuad(0, 0, 0) : MakeRgbQuad(255, 255, 255);
    const int edgeKind = std::clamp(s.WatermarkEdge, 0, 2);
    auto make = [&] {
      return MakeTextMark(SystemTextRenderer(), font, text, colour, edgeKind, edge, mark);
    };
    if (!make()) {
      image.SetLastError("the text could not be drawn");
      return false;
    }
    if (s.WatermarkScale > 0) {
      // Drawn again at the size that gives the longer side its share of the picture, rather
      // than scaling the glyphs.
      const double wanted = std::min(image.Width(), image.Height()) * s.WatermarkScale / 100.0;
      const double factor = wanted / std::max(mark.Width(), mark.Height());
      font.height = int(std::clamp(std::lround(font.height * factor), 1L, 4000L));
      if (!make()) {
        image.SetLastError("the text could not be drawn");
        return false;
      }
    }
  } else {
    std::string error;
    std::shared_ptr<const Image> source = WatermarkSource(s.WatermarkFile, error);
    if (source == nullptr) {
      image.SetLastError(error.c_str());
      return false;
    }
    mark.CopyFrom(*source, true, true);
    if (!mark.HasBlock() || !ScaleMark(mark, image.Width(), image.Height(), s.WatermarkScale)) {
      image.SetLastError("the watermark could not be scaled");
      return false;
    }
  }
  return DrawWatermark(image, mark, s.WatermarkAnchor, std::max(0, s.WatermarkMargin),
                       std::clamp(s.WatermarkOpacity, 0, 100) / 100.0, s.WatermarkTiled);
}

bool ApplyWatermarkAlone(const ConversionSettings& s, Image& image) {
  return ApplyWatermark(s, image, {});
}
