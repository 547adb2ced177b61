// The preview's "After": the selected picture run through the effect chain and the real
// encoder at the window's current settings, in memory, and decoded back, so that it shows what
// the file will hold. Worked off the user-interface thread: a request waits a short moment for
// further changes (a slider being dragged gives many), a newer request supersedes an older one,
// and one at work is stopped through the engine's cancel token.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <memory>

#include "convert/conversion_settings.h"

class EncodeCancel;

// What the run would write for the selected file, as the preview shows it.
struct AfterResult {
  bool ok = false;
  QString error;        // with ok false: why nothing would be written, or the decode's text
  QImage display;       // the output decoded back, upright, premultiplied where transparent
  bool transparent = false;
  int width = 0, height = 0;  // the output's pixels (upright, as a viewer shows it)
  int frames = 1;             // an animation's frames
  qint64 bytes = 0;           // the output file's size
  qint64 inputBytes = 0;      // the input file's size (the joined inputs' for a join)
  QString output;             // the path the run gives the output
  QString planned;            // the planned name before the same-name policy
  bool existed = false;       // a file holds the planned name now
  bool skipped = false;       // the skip policy leaves that file alone
  bool asked = false;         // the run asks whether to replace that file
};

class AfterPreview : public QObject {
  Q_OBJECT
 public:
  explicit AfterPreview(QObject* parent = nullptr);
  ~AfterPreview() override;

  // Asks for the output of file `file` of settings.Files (joins and animations: the one
  // output). Worked after the debounce interval unless a newer request comes first.
  void Request(const ConversionSettings& settings, int file);
  // Drops the waiting request and stops the one at work; nothing is reported for either.
  void Cancel();
  bool Busy() const { return waiting_ || running_ > 0; }
  // The wait for further changes, in milliseconds (tests set 0).
  void SetDebounce(int ms) { timer_.setInterval(ms); }

  // The work itself, on the calling thread: what the preview shows for the request.
  static AfterResult Compute(const ConversionSettings& settings, int file, EncodeCancel* cancel);

 signals:
  // A request's result; superseded and cancelled requests report nothing.
  void ready(const AfterResult& result);
  // Work started or ended (a waiting request counts as work).
  void busyChanged(bool busy);

 private:
  void Start();
  void SetBusy();

  QTimer timer_;
  QThreadPool pool_;
  ConversionSettings pending_;
  int pendingFile_ = -1;
  bool waiting_ = false;
  int running_ = 0;
  bool busyShown_ = false;
  quint64 generation_ = 0;
  std::shared_ptr<EncodeCancel> current_;
};
