// The conversion window: shown modally with a settings record, it performs one run of the
// engine per showing and shows the run's times, progress ("3 of 10"), status and log. Cancel
// only asks the run to stop; the window stays open until the user closes it after the run. The
// log ends with "Finished" or "Stopped" and the run's counts; the output folder can then be
// opened, and a long run ends with a desktop notification when the user is elsewhere.
#pragma once

#include <QDialog>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

#include "convert/conversion_run.h"
#include "convert/conversion_settings.h"
#include "convert/run_host.h"

class QLabel;
class QMovie;
class QProgressBar;
class QPushButton;
class QTreeWidget;

class TConvertForm : public QDialog, public RunHost {
  Q_OBJECT
 public:
  explicit TConvertForm(QWidget* parent = nullptr);
  ~TConvertForm() override;

  // Shows the window modally and runs once over the record; returns when the user has closed
  // the window after the run.
  int Execute(const ConversionSettings& settings);

  // The progress clip, "convert.gif" beside the program unless set; a clip that cannot be
  // read shows no animation and the run goes on.
  void SetClipPath(const QString& path);
  bool HasClip() const;
  // Files converted at once; the number of cores unless set.
  void SetJobs(int jobs) { jobs_ = jobs < 1 ? 1 : jobs; }
  int Jobs() const { return jobs_; }
  bool Running() const { return running_; }
  const RunOutcome& Outcome() const { return outcome_; }
  // The frame the next progress update shows; kept from run to run.
  int AnimationFrame() const { return animationFrame_; }

  QLabel* ElapsedTime() const { return elapsed_; }
  QLabel* EstimatedTime() const { return estimated_; }
  QLabel* RemainingTime() const { return remaining_; }
  QLabel* Status() const { return status_; }
  QLabel* Animation() const { return animation_; }
  QProgressBar* Progress() const { return progress_; }
  QPushButton* CancelButton() const { return cancelButton_; }
  QTreeWidget* LogListView() const { return log_; }
  // "3 of 10" while a run lasts.
  QLabel* Counter() const { return counter_; }
  // Shown after a run; opens OutputFolder() in the file manager.
  QPushButton* OpenFolderButton() const { return openFolderButton_; }
  // Where the last run wrote: the output folder of a plain run, the folder of a join's or an
  // animation's file.
  QString OutputFolder() const;
  // The clock that times a run for the notification (tests pass a scripted one).
  void SetRunClock(std::function<std::chrono::steady_clock::time_point()> now) {
    runClock_ = std::move(now);
  }
  // A run that ends while the user works elsewhere, after more than ten seconds, is told by a
  // desktop notification.
  static bool ShouldNotify(bool windowActive, double seconds);

  // RunHost: called by the run on this thread.
  void AddLogItem(const LogEntry& entry) override;
  void SetStatus(const std::string& text) override;
  void SetProgressVisible(bool visible) override;
  void SetProgressMaximum(int maximum) override;
  void SetProgressPosition(int position) override;
  void SetElapsedTime(double seconds) override;
  void SetEstimatedTime(double seconds) override;
  void SetRemainingTime(double seconds) override;
  void ShowAnimationFrame(int frame) override;
  void SetButtonCaption(const std::string& caption) override;
  void ClearLog() override;
  Answer Ask(const Question& question) override;
  void PumpEvents() override;
  bool CancelRequested() override { return cancelRequested_; }
  void ClearCancel() override { cancelRequested_ = false; }
  void FileWritten(const std::string& input, const std::string& output) override;

 signals:
  // The run of this showing has ended (the button now reads "Close").
  void RunFinished();
  // A log entry was added; the status line shows a new text.
  void LogItemAdded();
  void StatusShown(const QString& text);

 protected:
  void showEvent(QShowEvent* event) override;
  // The close box during a run counts as Cancel; the window closes only after the run.
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CancelButtonClick();
  void StartRun();
  void EndRun(double seconds);
  void ShowStatusText();
  void ShowCounter();

  ConversionSettings settings_;
  RunOutcome outcome_;
  bool runPending_ = false;
  bool running_ = false;
  bool cancelRequested_ = false;
  int animationFrame_ = 1;
  int jobs_;

  QLabel* animation_;
  std::unique_ptr<QMovie> clip_;
  QLabel* elapsed_;
  QLabel* estimated_;
  QLabel* remaining_;
  QProgressBar* progress_;
  QLabel* status_;
  QPushButton* cancelButton_;
  QPushButton* openFolderButton_;
  QLabel* counter_;
  QTreeWidget* log_;
  QString statusText_;  // the whole status; the label shows it shortened in the middle
  int warnings_ = 0;    // warnings the current run logged
  QString firstOutput_;
  std::function<std::chrono::steady_clock::time_point()> runClock_ = [] {
    return std::chrono::steady_clock::now();
  };
};
