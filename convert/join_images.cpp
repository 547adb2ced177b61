#include <algorithm>
#include <cstring>
#include <memory>

#include "convert/conversion_run.h"
#include "convert/join_layout.h"
#include "convert/load_ahead.h"
#include "convert/output_naming.h"
#include "image/image_file.h"

std::vector<JoinPlace> LayoutJoin(const std::vector<JoinSize>& sizes, bool vertical,
                                  bool inlineJoin, int perRow, int64_t& canvasWidth,
                                  int64_t& canvasHeight) {
  const size_t n = sizes.size();
  std::vector<JoinPlace> places(n);
  canvasWidth = 0;
  canvasHeight = 0;
  if (inlineJoin) {
    int64_t along = 0, across = 0;
    for (const JoinSize& s : sizes) {
      along += vertical ? s.height : s.width;
      across = std::max<int64_t>(across, vertical ? s.width : s.height);
    }
    canvasWidth = vertical ? across : along;
    canvasHeight = vertical ? along : across;
    int64_t sum = 0;
    for (size_t k = 0; k < n; ++k) {
      if (vertical) {
        sum += sizes[k].height;
        places[k] = {0, canvasHeight - sum};
      } else {
        places[k] = {sum, canvasHeight - sizes[k].height};
        sum += sizes[k].width;
      }
    }
    return places;
  }
  // Grid: lines of perRow images (one line when perRow < 1). A line's thickness is its
  // largest image; lines are stacked from the bottom (rows) or from the left (columns).
  const size_t perLine = perRow < 1 ? std::max<size_t>(n, 1) : size_t(perRow);
  int64_t lineStart = 0;  // bottom of the row / left of the column
  int64_t longest = 0;
  for (size_t first = 0; first < n; first += perLine) {
    size_t last = std::min(n, first + perLine);
    int64_t thickness = 0, along = 0;
    for (size_t k = first; k < last; ++k) {
      if (vertical) {
        places[k] = {lineStart, along};
        along += sizes[k].height;
        thickness = std::max<int64_t>(thickness, sizes[k].width);
      } else {
        places[k] = {along, lineStart};
        along += sizes[k].width;
        thickness = std::max<int64_t>(thickness, sizes[k].height);
      }
    }
    longest = std::max(longest, along);
    lineStart += thickness;
  }
  canvasWidth = vertical ? lineStart : longest;
  canvasHeight = vertical ? longest : lineStart;
  return places;
}

void PasteImage(Image& canvas, const Image& image, int64_t x, int64_t y) {
  if (!canvas.HasBlock() || !image.HasBlock() || canvas.Bpp() != 24) return;
  const int64_t cw = canvas.Width(), ch = canvas.Height();
  const int w = image.Width(), h = image.Height(), bpp = image.Bpp();
  // Columns of the image that land inside the canvas.
  const int64_t i0 = std::max<int64_t>(0, -x), i1 = std::min<int64_t>(w, cw - x);
  if (i0 >= i1) return;
  const bool transparent = image.IsTransparent();
  const RGBQUAD t = image.EffectiveTransparentColor();
  RGBQUAD table[256];
  if (bpp <= 8)
    for (int i = 0; i < 256; ++i) table[i] = image.PaletteEntry(i);
  if (transparent) canvas.SetTransparentIndex(0);
  for (int j = 0; j < h; ++j) {
    const int64_t cy = y + j;
    if (cy < 0 || cy >= ch) continue;
    const uint8_t* src = image.RowPointer(j);
    uint8_t* dst = canvas.RowPointer(int(cy));
    if (src == nullptr || dst == nullptr) continue;
    for (int64_t i = i0; i < i1; ++i) {
      uint8_t b, g, r;
      if (bpp == 24) {
        b = src[i * 3];
        g = src[i * 3 + 1];
        r = src[i * 3 + 2];
      } else {
        int index;
        if (bpp == 8) index = src[i];
        else if (bpp == 4) index = (src[i >> 1] >> ((i & 1) ? 0 : 4)) & 0x0F;
        else index = (src[i >> 3] >> (7 - (i & 7))) & 1;
        b = table[index].rgbBlue;
        g = table[index].rgbGreen;
        r = table[index].rgbRed;
      }
      if (transparent && r == t.rgbRed && g == t.rgbGreen && b == t.rgbBlue) continue;
      uint8_t* d = dst + (x + i) * 3;
      d[0] = b;
      d[1] = g;
      d[2] = r;
    }
  }
}

bool ConversionRun::JoinImages() {
  const int count = int(settings_.Files.size());
  const bool vertical = settings_.JoinType == JoinKind::Vertical;

  // Pass 1: load, run the chain and measure. Files that do not load take no place.
  SetProgressMaximum(count);
  StartClock();
  AddLogItem(LogIcon::Information, "Preloading...", "");
  Pump();
  std::vector<JoinSize> sizes;
  std::vector<int> loaded;  // file indices with a place, in list order
  bool abandoned = false;
  // With more than one job, workers load the files and run the chain ahead of this loop; the
  // log, the cancel polls and the places stay here in list order.
  auto prepare = [this](int file) {
    PreparedFile prepared;
    prepared.image = std::make_unique<Image>();
    if (!LoadInput(*prepared.image, settings_.Files[size_t(file)])) {
      prepared.reason = prepared.image->LastError();
      prepared.image.reset();
      return prepared;
    }
    RunEffects(*prepared.image, false);
    return prepared;
  };
  std::vector<int> everyFile(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) everyFile[size_t(i)] = i;
  std::unique_ptr<LoadAhead> ahead;
  if (jobs_ > 1) ahead = std::make_unique<LoadAhead>(std::min(jobs_, count), everyFile, 2 * jobs_, prepare);
  for (int i = 0; i < count && !abandoned; ++i) {
    const std::string& path = settings_.Files[size_t(i)];
    UpdateProgressTimes();
    host_.SetStatus("Preloading..." + path);
    SetProgressPosition(i);
    Pump();
    PreparedFile prepared;
    if (ahead) {
      std::future<PreparedFile> next = ahead->Next(size_t(i));
      prepared = WaitFor(next);
    } else {
      prepared.image = std::make_unique<Image>();
      if (!LoadInput(*prepared.image, path)) {
        prepared.reason = prepared.image->LastError();
        prepared.image.reset();
      }
    }
    std::unique_ptr<Image> work = std::move(prepared.image);
    if (!work) {
      if (CancelSeen()) {
        abandoned = true;  // stopped by cancel, not unreadable
        break;
      }
      ++outcome_.loadErrors;
      AddLogItem(LogIcon::Error, "Load Error", path, prepared.reason);
      continue;
    }
    if (!ahead) ApplyEffects(*work);
    if (Cancelled()) abandoned = true;
    sizes.push_back({work->Width(), work->Height()});
    loaded.push_back(i);
  }

  int64_t canvasWidth = 0, canvasHeight = 0;
  std::vector<JoinPlace> places =
      LayoutJoin(sizes, vertical, settings_.Inline, settings_.ImagesPerRow, canvasWidth,
                 canvasHeight);
  auto canvas = std::make_unique<Image>();
  if (!abandoned && canvasWidth > 0 && canvasHeight > 0 &&
      ImageSizeAllowed(canvasWidth, canvasHeight, 24) &&
      canvas->Create(canvasWidth, canvasHeight, 24, ImageFormat::Bmp) != nullptr)
    canvas->FillBytes(0);
  canvas->Settings().cancel = &cancel_;

  // Pass 2: load again, run the chain and paste at the places measured in pass 1. A fresh
  // image each time, so one file's settings (its transparency) never leak into the next.
  if (!abandoned) {
    SetProgressMaximum(count);
    StartClock();
    AddLogItem(LogIcon::Information, "Joining...", "");
    Pump();
    ahead.reset();
    if (jobs_ > 1) ahead = std::make_unique<LoadAhead>(std::min(jobs_, int(loaded.size()) + 1), loaded, 2 * jobs_, prepare);
    for (size_t k = 0; k < loaded.size(); ++k) {
      const std::string& path = settings_.Files[size_t(loaded[k])];
      UpdateProgressTimes();
      SetProgressPosition(loaded[k]);
      host_.SetStatus("Joining..." + path);
      Pump();
      if (ahead) {
        std::future<PreparedFile> next = ahead->Next(k);
        if (std::unique_ptr<Image> work = WaitFor(next).image)
          PasteImage(*canvas, *work, places[k].x, places[k].y);
      } else {
        auto work = std::make_unique<Image>();
        if (LoadInput(*work, path)) {
          ApplyEffects(*work);
          PasteImage(*canvas, *work, places[k].x, places[k].y);
        }
      }
      if (Cancelled()) {
        abandoned = true;
        break;
      }
    }
  }
  // An effect that cancel stopped leaves its image half done: nothing is saved.
  if (CancelSeen()) abandoned = true;

  ahead.reset();
  if (abandoned) {
    // Cancel during a join abandons the output: nothing is written.
    AddLogItem(LogIcon::Error, "Join Cancelled", settings_.OutputDirectory);
    AddLogItem(LogIcon::Information, "Finished", "");
    return true;
  }

  const std::string& output = settings_.OutputDirectory;
  int format = FormatFromExtension(output);
  AddLogItem(LogIcon::Information, "Saving...", "");
  Pump();
  bool saved = false;
  std::string reason;
  if (canvas->HasBlock() && format != ImageFormat::AutoDetect) {
    PrepareForSave(settings_, *canvas, format, StatusShown());
    ApplyCodecOptions(settings_, *canvas, format);
    size_t slash = output.rfind('/');
    if (slash != std::string::npos && slash > 0) ForceDirectories(output.substr(0, slash));
    saved = SaveOutput(*canvas, output, format, reason);
  }
  if (saved) {
    ++outcome_.saved;
  } else {
    ++outcome_.saveErrors;
    AddLogItem(LogIcon::Error, "Save Error", output, reason);
  }
  AddLogItem(LogIcon::Information, "Finished", "");
  return true;
}
