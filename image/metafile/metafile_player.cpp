#include "image/metafile/metafile_player.h"

#include <algorithm>
#include <cmath>

#include "image/image_codec.h"
#include "image/metafile/metafile_canvas.h"

namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"

bool PlainWmfHeader(const uint8_t* d, size_t size) {
  if (size < 18) return false;
  uint16_t type = GetLE16(d), headerWords = GetLE16(d + 2), version = GetLE16(d + 4);
  return (type == 1 || type == 2) && headerWords == 9 && (version == 0x0100 || version == 0x0300);
}

bool EmfHeaderStart(const uint8_t* d, size_t size) {
  return size >= 88 && GetLE32(d) == 1 && GetLE32(d + 40) == kEmfSignature;
}

bool ReadPlaceable(const uint8_t* d, size_t size, MetafileHeader& h) {
  if (size < 22 + 18 || GetLE32(d) != kPlaceableKey) return false;
  uint16_t sum = 0;
  for (int i = 0; i < 10; ++i) sum ^= GetLE16(d + 2 * i);
  if (sum != GetLE16(d + 20)) return false;
  int upi = GetLE16(d + 14);
  if (upi < 1 || upi > 2540) return false;
  const uint8_t* w = d + 22;
  uint16_t type = GetLE16(w);
  if (type != 1 && type != 2) return false;
  uint64_t bytes = uint64_t(GetLE32(w + 6)) * 2;
  if (bytes > size) return false;
  int16_t left = int16_t(GetLE16(d + 6)), top = int16_t(GetLE16(d + 8));
  int16_t right = int16_t(GetLE16(d + 10)), bottom = int16_t(GetLE16(d + 12));
  h.kind = MetafileKind::PlaceableWmf;
  h.recordsOffset = 22;
  h.recordsSize = bytes >= 18 ? size_t(std::min<uint64_t>(bytes, size - 22)) : size - 22;
  h.unitsPerInch = upi;
  h.boxLeft = left;
  h.boxTop = top;
  h.boxWidth = double(right) - left;
  h.boxHeight = double(bottom) - top;
  h.width = (int64_t(right) - left) * kMetafileScreenDpi / upi;
  h.height = (int64_t(bottom) - top) * kMetafileScreenDpi / upi;
  h.objectCount = GetLE16(w + 10);
  return true;
}

bool ReadEmf(const uint8_t* d, size_t size, MetafileHeader& h) {
  if (!EmfHeaderStart(d, size)) return false;
  uint32_t headerSize = GetLE32(d + 4);
  if (headerSize < 88 || headerSize > size) return false;
  uint32_t nBytes = GetLE32(d + 48);
  h.kind = MetafileKind::Emf;
  h.recordsOffset = 0;
  h.recordsSize = nBytes >= headerSize ? std::min<size_t>(nBytes, size) : size;
  int32_t bl = int32_t(GetLE32(d + 8)), bt = int32_t(GetLE32(d + 12));
  int32_t br = int32_t(GetLE32(d + 16)), bb = int32_t(GetLE32(d + 20));
  h.width = int64_t(br) - bl;
  h.height = int64_t(bb) - bt;
  h.objectCount = GetLE16(d + 56);
  // The reference device: pixels per millimetre, from micrometres when the header has them.
  double devX = int32_t(GetLE32(d + 72)), devY = int32_t(GetLE32(d + 76));
  double mmX = int32_t(GetLE32(d + 80)), mmY = int32_t(GetLE32(d + 84));
  if (headerSize >= 108) {
    double umX = int32_t(GetLE32(d + 100)), umY = int32_t(GetLE32(d + 104));
    if (umX > 0 && umY > 0) {
      mmX = umX / 1000;
      mmY = umY / 1000;
    }
  }
  if (devX > 0 && devY > 0 && mmX > 0 && mmY > 0) {
    h.pxPerMmX = devX / mmX;
    h.pxPerMmY = devY / mmY;
  }
  // The frame (hundredths of a millimetre) in device pixels; the bounds when it is unusable.
  double fl = int32_t(GetLE32(d + 24)), ft = int32_t(GetLE32(d + 28));
  double fr = int32_t(GetLE32(d + 32)), fb = int32_t(GetLE32(d + 36));
  h.frameLeft = fl * h.pxPerMmX / 100;
  h.frameTop = ft * h.pxPerMmY / 100;
  h.frameWidth = (fr - fl) * h.pxPerMmX / 100;
  h.frameHeight = (fb - ft) * h.pxPerMmY / 100;
  // A frame that misses most of what the records draw (its bounds) is wrong: the bounds are
  // mapped onto the picture instead.
  double bw = double(h.width), bh = double(h.height);
  double ix = std::min(h.frameLeft + h.frameWidth, double(br)) - std::max(h.frameLeft, double(bl));
  double iy = std::min(h.frameTop + h.frameHeight, double(bb)) - std::max(h.frameTop, double(bt));
  bool frameMissesDrawing = bw > 0 && bh > 0 &&
                            (ix <= 0 || iy <= 0 || ix * iy < 0.5 * bw * bh);
  if (!(h.frameWidth > 0) || !(h.frameHeight > 0) || frameMissesDrawing) {
    h.frameLeft = bl;
    h.frameTop = bt;
    h.frameWidth = double(h.width);
    h.frameHeight = double(h.height);
  }
  return true;
}

bool ReadPlainWmf(const uint8_t* d, size_t size, MetafileHeader& h) {
  if (!PlainWmfHeader(d, size)) return false;
  uint64_t bytes = uint64_t(GetLE32(d + 6)) * 2;
  h.kind = MetafileKind::Wmf;
  h.recordsOffset = 0;
  h.recordsSize = bytes >= 18 ? size_t(std::min<uint64_t>(bytes, size)) : size;
  h.objectCount = GetLE16(d + 10);
  // The picture's size comes from its window; without units it is taken in screen pixels.
  metafile::WmfWindow win = metafile::ScanWmfWindow(d, h.recordsSize);
  double upi = metafile::FixedModeUnitsPerInch(win.mapMode);
  if (upi <= 0) upi = kMetafileScreenDpi;
  h.unitsPerInch = int(upi);
  if (win.hasExt) {
    h.boxLeft = win.hasOrg ? win.org.x : 0;
    h.boxTop = win.hasOrg ? win.org.y : 0;
    h.boxWidth = win.ext.x;
    h.boxHeight = win.ext.y;
  } else {
    // No window: the bounds of what the records draw, in their own units.
    metafile::Canvas measure(nullptr, 0, 0);
    measure.State().mapMode = metafile::MM_ANISOTROPIC;
    metafile::PlayWmfRecords(d, h.recordsSize, measure, h.objectCount);
    if (measure.HasBounds()) {
      h.boxLeft = std::floor(measure.BoundsLeft());
      h.boxTop = std::floor(measure.BoundsTop());
      h.boxWidth = std::ceil(measure.BoundsRight()) - h.boxLeft;
      h.boxHeight = std::ceil(measure.BoundsBottom()) - h.boxTop;
    }
  }
  h.width = int64_t(std::fabs(h.boxWidth) * kMetafileScreenDpi / upi);
  h.height = int64_t(std::fabs(h.boxHeight) * kMetafileScreenDpi / upi);
  return true;
}

void CopyStats(const metafile::PlayStats& from, MetafilePlayStats* to) {
  if (to == nullptr) return;
  to->played = from.played;
  to->skipped = from.skipped;
  to->drawn = from.drawn;
}

}  // namespace

bool LooksLikeMetafile(const uint8_t* data, size_t size) {
  if (data == nullptr) return false;
  if (size >= 4 && GetLE32(data) == kPlaceableKey) return true;
  if (size >= 44 && GetLE32(data) == 1 && GetLE32(data + 40) == kEmfSignature) return true;
  return PlainWmfHeader(data, size);
}

bool ReadMetafileHeader(const uint8_t* data, size_t size, MetafileHeader& header) {
  if (data == nullptr) return false;
  header = MetafileHeader{};
  if (ReadPlaceable(data, size, header)) return true;
  header = MetafileHeader{};
  if (ReadEmf(data, size, header)) return true;
  header = MetafileHeader{};
  if (size >= 4 && GetLE32(data) == kPlaceableKey) return false;  // a damaged placeable header
  return ReadPlainWmf(data, size, header);
}

void MetafilePictureExtent(int64_t width, int64_t height, int64_t& extentX, int64_t& extentY) {
  extentX = width;
  extentY = height;
  // Zero or negative sizes would never grow past the bound.
  if (width <= 0 || height <= 0) return;
  while (extentX < 6554 && extentY < 6554) {
    extentX *= 10;
    extentY *= 10;
  }
}

void CapMetafileSize(int64_t& width, int64_t& height) {
  if (width > kMetafileMaxSide) {
    height = height * kMetafileMaxSide / width;
    width = kMetafileMaxSide;
  }
  if (height > kMetafileMaxSide) {
    width = width * kMetafileMaxSide / height;
    height = kMetafileMaxSide;
  }
  width = std::max<int64_t>(width, 1);
  height = std::max<int64_t>(height, 1);
}

void PlayMetafile(const uint8_t* data, size_t size, const MetafileHeader& header, cairo_t* cr,
                  int width, int height, MetafilePlayStats* stats) {
  if (data == nullptr || cr == nullptr || width <= 0 || height <= 0) return;
  if (header.recordsOffset > size || header.recordsSize > size - header.recordsOffset) return;
  const uint8_t* records = data + header.recordsOffset;
  metafile::Canvas canvas(cr, width, height);
  if (header.kind == MetafileKind::Emf) {
    if (!(header.frameWidth > 0) || !(header.frameHeight > 0)) return;
    // The frame fills the picture.
    metafile::Affine base = metafile::Affine::Translate(-header.frameLeft, -header.frameTop)
                                .Then(metafile::Affine::Scale(width / header.frameWidth,
                                                              height / header.frameHeight));
    canvas.SetBase(base, header.pxPerMmX, header.pxPerMmY);
    metafile::PlayEmfRecords(records, header.recordsSize, canvas, header.objectCount);
  } else {
    // The window maps onto a picture of the extents a conversion to an enhanced metafile
    // would give it, which in turn fills the output.
    int64_t ex, ey;
    MetafilePictureExtent(std::max<int64_t>(header.width, 1), std::max<int64_t>(header.height, 1),
                          ex, ey);
    canvas.SetBase(metafile::Affine::Scale(double(width) / ex, double(height) / ey), 0, 0);
    metafile::DcState& s = canvas.State();
    s.mapMode = metafile::MM_ANISOTROPIC;
    s.winOrg = {header.boxLeft, header.boxTop};
    s.winExt = {header.boxWidth != 0 ? header.boxWidth : 1, header.boxHeight != 0 ? header.boxHeight : 1};
    s.vpOrg = {0, 0};
    s.vpExt = {double(ex), double(ey)};
    metafile::PlayWmfRecords(records, header.recordsSize, canvas, header.objectCount);
  }
  CopyStats(canvas.Stats(), stats);
}
