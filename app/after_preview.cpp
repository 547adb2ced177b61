#include "app/after_preview.h"

#include <QFile>
#include <QFileInfo>

#include "app/preview_pane.h"
#include "convert/encoded_output.h"
#include "convert/image_ops.h"
#include "image/image.h"
#include "image/ops/colour_convert.h"

namespace {

// How long a request waits for a newer one: a dragged slider or typed digits come in bursts.
constexpr int kDebounceMs = 250;

QString FromPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

}  // namespace

AfterPreview::AfterPreview(QObject* parent) : QObject(parent) {
  timer_.setSingleShot(true);
  timer_.setInterval(kDebounceMs);
  connect(&timer_, &QTimer::timeout, this, &AfterPreview::Start);
  // One at a time: a superseded computation is stopped and unwinds before the next one runs,
  // so two large pictures are never held at once.
  pool_.setMaxThreadCount(1);
}

AfterPreview::~AfterPreview() {
  // Its listeners (the pane's controls) may be gone already: a window closed while After
  // works is told nothing more.
  blockSignals(true);
  Cancel();
  pool_.waitForDone();
}

void AfterPreview::Request(const ConversionSettings& settings, int file) {
  pending_ = settings;
  pendingFile_ = file;
  waiting_ = true;
  timer_.start();
  SetBusy();
}

void AfterPreview::Cancel() {
  timer_.stop();
  waiting_ = false;
  ++generation_;
  if (current_) current_->Cancel();
  current_.reset();
  SetBusy();
}

void AfterPreview::Start() {
  if (!waiting_) return;
  waiting_ = false;
  // The one at work is of no use any more: it stops at its next poll.
  if (current_) current_->Cancel();
  current_ = std::make_shared<EncodeCancel>();
  const quint64 generation = ++generation_;
  ++running_;
  pool_.start([this, generation, cancel = current_, settings = std::move(pending_),
               file = pendingFile_] {
    auto result = std::make_shared<AfterResult>(Compute(settings, file, cancel.get()));
    QMetaObject::invokeMethod(
        this,
        [this, generation, cancel, result] {
          --running_;
          if (generation == generation_ && !cancel->Requested()) {
            current_.reset();
            emit ready(*result);
          }
          SetBusy();
        },
        Qt::QueuedConnection);
  });
  pending_ = ConversionSettings();
  SetBusy();
}

void AfterPreview::SetBusy() {
  if (Busy() == busyShown_) return;
  busyShown_ = Busy();
  emit busyChanged(busyShown_);
}

AfterResult AfterPreview::Compute(const ConversionSettings& settings, int file,
                                  EncodeCancel* cancel) {
  AfterResult result;
  EncodedOutput encoded = EncodeOutputInMemory(settings, file, cancel);
  result.planned = FromPath(encoded.planned);
  result.existed = encoded.existed;
  result.skipped = encoded.skipped;
  result.asked = encoded.existed && !settings.SkipExisting &&
                 settings.WhenEncounterName == SameNamePolicy::PromptUser;
  if (encoded.skipped && !(cancel && cancel->Requested())) {
    // The skip policy leaves the existing file alone; the picture shown is the one the run
    // would write without it, under the planned name.
    ConversionSettings replacing = settings;
    replacing.SkipExisting = false;
    replacing.WhenEncounterName = SameNamePolicy::Overwrite;
    encoded = EncodeOutputInMemory(replacing, file, cancel);
  }
  if (!encoded.ok) {
    result.error = QString::fromStdString(encoded.reason);
    return result;
  }
  result.output = FromPath(encoded.output);
  result.bytes = qint64(encoded.bytes.size());
  const bool joined = settings.JoinType != JoinKind::None;
  for (size_t i = 0; i < settings.Files.size(); ++i)
    if (joined || int(i) == file) result.inputBytes += QFileInfo(FromPath(settings.Files[i])).size();

  Image image;
  if (!DecodeEncodedOutput(encoded, image) || !image.HasBlock()) {
    result.error = QString::fromStdString(image.LastError());
    if (result.error.isEmpty()) result.error = PreviewPane::tr("The output cannot be read back.");
    return result;
  }
  // A viewer turns the file by its EXIF orientation and shows its colours through its profile,
  // as the preview does for Before (the screen taken as sRGB), so that Split compares like with
  // like.
  AutoOrientImage(image);
  if (image.Settings().metadata && !image.Settings().metadata->icc.empty()) ConvertToSrgb(image);
  result.frames = std::max(1, int(image.Settings().frameCount));
  result.width = image.Width();
  result.height = image.Height();
  result.display = PreviewPane::DisplayCopy(image, &result.transparent);
  result.ok = !result.display.isNull();
  if (!result.ok) result.error = PreviewPane::tr("Not enough memory to show the output.");
  return result;
}
