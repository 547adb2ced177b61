#include "app/convert_form.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "convert/run_counts.h"
#include "convert/work_pool.h"
#include "dialogs/ui_prompts.h"
#include "platform/data_files.h"

namespace {

QLabel* SunkenPanel(const QString& text, const char* name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label->setAlignment(Qt::AlignCenter);
  label->setAccessibleName(text.isEmpty() ? QString::fromLatin1(name) : text);
  return label;
}

}  // namespace

TConvertForm::TConvertForm(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint),
      jobs_(DefaultJobCount()) {
  setObjectName(QStringLiteral("TConvertForm"));
  setWindowTitle(tr("Converting Images"));
  setAccessibleName(tr("Converting Images"));
  setModal(true);

  animation_ = new QLabel(this);
  animation_->setObjectName(QStringLiteral("Animation"));
  animation_->setAccessibleName(tr("Progress animation"));
  animation_->setFixedSize(28, 28);

  auto* times = new QGridLayout;
  times->setSpacing(2);
  struct Heading {
    const char* heading;
    const char* headingName;
    const char* valueName;
    QLabel** value;
  };
  const Heading headings[] = {
      {"Elapsed", "elapsedstatic", "ElapsedTime", &elapsed_},
      {"Estimated", "estimatedstatic", "EstimatedTime", &estimated_},
      {"Remaining", "remainingstatic", "RemainingTime", &remaining_},
  };
  for (int i = 0; i < 3; ++i) {
    QLabel* heading = SunkenPanel(tr(headings[i].heading), headings[i].headingName, this);
    QLabel* value = SunkenPanel(QString(), headings[i].valueName, this);
    value->setAccessibleName(tr("%1 time").arg(tr(headings[i].heading)));
    heading->setFixedHeight(17);
    value->setFixedHeight(17);
    times->addWidget(heading, 0, i);
    times->addWidget(value, 1, i);
    *headings[i].value = value;
  }
  auto* top = new QHBoxLayout;
  top->setSpacing(6);
  top->addWidget(animation_, 0, Qt::AlignVCenter);
  top->addLayout(times, 1);

  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("Progress"));
  progress_->setAccessibleName(tr("Progress"));
  progress_->setMinimum(0);
  progress_->setMaximum(0);
  progress_->setTextVisible(false);
  progress_->setFixedHeight(14);
  {
    // Hiding the bar keeps its place, so the window does not jump.
    QSizePolicy policy = progress_->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    progress_->setSizePolicy(policy);
  }
  progress_->hide();

  status_ = SunkenPanel(QString(), "Status", this);
  status_->setAccessibleName(tr("Status"));
  status_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // A long path shows its end (the file's name); it never widens the window.
  status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  status_->setFixedHeight(22);

  cancelButton_ = new QPushButton(tr("Cancel"), this);
  cancelButton_->setObjectName(QStringLiteral("CancelButton"));
  cancelButton_->setAccessibleName(tr("Cancel"));
  cancelButton_->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  cancelButton_->setAutoDefault(false);
  cancelButton_->setDefault(true);
  counter_ = new QLabel(this);
  counter_->setObjectName(QStringLiteral("Counter"));
  counter_->setAccessibleName(tr("Files done"));
  counter_->hide();
  openFolderButton_ = new QPushButton(tr("&Open Output Folder"), this);
  openFolderButton_->setObjectName(QStringLiteral("OpenFolderButton"));
  openFolderButton_->setAccessibleName(tr("Open Output Folder"));
  openFolderButton_->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  openFolderButton_->setAutoDefault(false);
  openFolderButton_->hide();
  auto* statusRow = new QHBoxLayout;
  statusRow->setSpacing(6);
  statusRow->addWidget(status_, 1);
  statusRow->addWidget(counter_);
  statusRow->addWidget(openFolderButton_);
  statusRow->addWidget(cancelButton_);

  auto* logHeading = new QLabel(tr("Error Log"), this);
  logHeading->setObjectName(QStringLiteral("StaticText3"));
  log_ = new QTreeWidget(this);
  log_->setObjectName(QStringLiteral("LogListView"));
  log_->setAccessibleName(tr("Error Log"));
  logHeading->setBuddy(log_);
  log_->setColumnCount(2);
  log_->setHeaderLabels({tr("Item"), tr("Details")});
  log_->setColumnWidth(0, 100);
  log_->setColumnWidth(1, 190);
  log_->setRootIsDecorated(false);
  log_->setUniformRowHeights(true);
  log_->setIconSize(QSize(16, 16));
  log_->setSelectionMode(QAbstractItemView::SingleSelection);
  // 110 high at first; the log takes what a larger window gives it.
  log_->setMinimumHeight(110);
  log_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 4, 6, 4);
  layout->setSpacing(3);
  layout->addLayout(top);
  layout->addWidget(progress_);
  layout->addLayout(statusRow);
  layout->addWidget(logHeading);
  layout->addWidget(log_, 1);
  // The window opens at its classic size and may be made larger, so that long paths and
  // reasons can be read in the log.
  setMinimumSize(342, 218);
  resize(342, 218);
  setSizeGripEnabled(true);

  SetClipPath(QString::fromStdString(DataFilePath("convert.gif")));
  connect(cancelButton_, &QPushButton::clicked, this, [this] { CancelButtonClick(); });
  connect(openFolderButton_, &QPushButton::clicked, this, [this] {
    if (!Prompts().OpenFolder(OutputFolder()))
      Prompts().Message(this, UiPrompts::Icon::Error, tr("Error"),
                        tr("No file manager could open %1").arg(OutputFolder()), QMessageBox::Ok,
                        QMessageBox::Ok);
  });
}

TConvertForm::~TConvertForm() = default;

void TConvertForm::SetClipPath(const QString& path) {
  clip_.reset();
  animation_->clear();
  if (path.isEmpty()) return;
  auto movie = std::make_unique<QMovie>(path);
  movie->setCacheMode(QMovie::CacheAll);
  if (!movie->isValid() || !movie->jumpToFrame(0)) return;
  clip_ = std::move(movie);
  animation_->setPixmap(clip_->currentPixmap());
}

bool TConvertForm::HasClip() const { return clip_ != nullptr; }

int TConvertForm::Execute(const ConversionSettings& settings) {
  settings_ = settings;
  runPending_ = true;
  int result = exec();
  // The record's file list is not kept once the window has closed.
  settings_.Files.clear();
  return result;
}

void TConvertForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // One run per showing, started once the window is on the screen, never on a later
  // activation (a question closing re-activates the window).
  if (runPending_) {
    runPending_ = false;
    QTimer::singleShot(0, this, [this] { StartRun(); });
  }
}

void TConvertForm::StartRun() {
  running_ = true;
  warnings_ = 0;
  firstOutput_.clear();
  openFolderButton_->hide();
  const auto start = runClock_();
  ConversionRun run(settings_, *this);
  run.SetJobs(jobs_);
  run.SetAnimationFrame(animationFrame_);
  outcome_ = run.Run();
  animationFrame_ = run.AnimationFrame();
  running_ = false;
  EndRun(std::chrono::duration<double>(runClock_() - start).count());
  emit RunFinished();
}

bool TConvertForm::ShouldNotify(bool windowActive, double seconds) {
  return !windowActive && seconds > 10;
}

void TConvertForm::EndRun(double seconds) {
  cancelButton_->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
  // The log's last line says how the run ended, with its counts; a stopped run never reads
  // "Finished".
  const bool stopped = outcome_.stopped || outcome_.cancelled;
  const QString ending = stopped ? tr("Stopped") : tr("Finished");
  // The same words as the command line's last line, from the window's catalogue.
  const RunCounts c = CountsOf(outcome_, warnings_);
  const QString counts = tr("%1 written, %2 failed, %3 skipped, %4 warned")
                             .arg(c.written)
                             .arg(c.failed)
                             .arg(c.skipped)
                             .arg(c.warned);
  auto* entry = new QTreeWidgetItem(log_);
  entry->setIcon(0, style()->standardIcon(QStyle::SP_MessageBoxInformation));
  entry->setText(0, ending);
  entry->setText(1, counts);
  entry->setToolTip(0, ending);
  entry->setToolTip(1, counts);
  entry->setData(0, Qt::UserRole, int(LogIcon::Information));
  log_->scrollToItem(entry);
  emit LogItemAdded();

  openFolderButton_->show();
  openFolderButton_->setEnabled(!OutputFolder().isEmpty() && QFileInfo(OutputFolder()).isDir());

  const bool active =
      isActiveWindow() && QGuiApplication::applicationState() == Qt::ApplicationActive;
  if (ShouldNotify(active, seconds))
    Prompts().Notify(stopped ? tr("Conversion stopped") : tr("Conversion finished"), counts);
}

QString TConvertForm::OutputFolder() const {
  const QString output = QString::fromStdString(settings_.OutputDirectory);
  if (settings_.JoinType != JoinKind::None)
    return output.isEmpty() ? QString() : QFileInfo(output).absolutePath();
  if (!output.isEmpty()) return QDir::cleanPath(QFileInfo(output).absoluteFilePath());
  return firstOutput_.isEmpty() ? QString() : QFileInfo(firstOutput_).absolutePath();
}

void TConvertForm::FileWritten(const std::string&, const std::string& output) {
  if (firstOutput_.isEmpty()) firstOutput_ = QString::fromStdString(output);
}

void TConvertForm::CancelButtonClick() {
  if (running_) {
    cancelRequested_ = true;
    return;
  }
  accept();
}

void TConvertForm::closeEvent(QCloseEvent* event) {
  if (running_) {
    cancelRequested_ = true;
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TConvertForm::reject() {
  if (running_) {
    cancelRequested_ = true;
    return;
  }
  QDialog::reject();
}

void TConvertForm::AddLogItem(const LogEntry& logged) {
  // The run's own end line gives way to the one with the counts, added when the run is over.
  if (running_ && logged.icon == LogIcon::Information && logged.item == "Finished") return;
  if (logged.icon == LogIcon::Warning) ++warnings_;
  auto* entry = new QTreeWidgetItem(log_);
  QStyle::StandardPixmap picture = QStyle::SP_MessageBoxInformation;
  if (logged.icon == LogIcon::Error) picture = QStyle::SP_MessageBoxCritical;
  if (logged.icon == LogIcon::Warning) picture = QStyle::SP_MessageBoxWarning;
  entry->setIcon(0, style()->standardIcon(picture));
  entry->setText(0, QString::fromStdString(logged.item));
  entry->setText(1, QString::fromStdString(logged.details));
  // The columns are narrow: the whole texts show when the mouse rests on them, and the codec's
  // reason for a failed load or save with the details.
  entry->setToolTip(0, entry->text(0));
  QString tip = entry->text(1);
  if (!logged.reason.empty()) tip += "\n" + QString::fromStdString(logged.reason);
  entry->setToolTip(1, tip);
  entry->setData(0, Qt::UserRole, int(logged.icon));
  // The Item column starts 100 wide; it widens once an item's text ("Load Warning", "Resize
  // failed: …") would be cut, in the user's font.
  const int before = log_->columnWidth(0);
  log_->resizeColumnToContents(0);
  if (log_->columnWidth(0) < before) log_->setColumnWidth(0, before);
  log_->scrollToItem(entry);
  emit LogItemAdded();
}

void TConvertForm::ClearLog() { log_->clear(); }

void TConvertForm::SetStatus(const std::string& text) {
  statusText_ = QString::fromStdString(text);
  ShowStatusText();
  emit StatusShown(statusText_);
}

void TConvertForm::ShowStatusText() {
  // A long path is shortened in the middle, so that both what is done and the file's name
  // show; the whole text is in the tooltip.
  const int room = std::max(0, status_->contentsRect().width() - 4);
  status_->setText(status_->fontMetrics().elidedText(statusText_, Qt::ElideMiddle, room));
  status_->setToolTip(statusText_);
  status_->setAccessibleDescription(statusText_);
}

void TConvertForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  ShowStatusText();
}

void TConvertForm::SetProgressVisible(bool visible) {
  progress_->setVisible(visible);
  ShowCounter();
}

void TConvertForm::SetProgressMaximum(int maximum) {
  progress_->setMaximum(std::max(0, maximum));
  ShowCounter();
}

void TConvertForm::SetProgressPosition(int position) {
  progress_->setValue(std::clamp(position, progress_->minimum(), progress_->maximum()));
  ShowCounter();
}

void TConvertForm::ShowCounter() {
  // The position is the file being worked on, counted from 0.
  const int total = progress_->maximum();
  const bool show = running_ && progress_->isVisibleTo(this) && total > 0;
  if (show) counter_->setText(tr("%1 of %2").arg(std::min(progress_->value() + 1, total)).arg(total));
  counter_->setAccessibleName(show ? counter_->text() : tr("Files done"));
  counter_->setVisible(show);
}

void TConvertForm::SetElapsedTime(double seconds) {
  elapsed_->setText(QString::fromStdString(FormatRunTime(seconds)));
}

void TConvertForm::SetEstimatedTime(double seconds) {
  estimated_->setText(QString::fromStdString(FormatRunTime(seconds)));
}

void TConvertForm::SetRemainingTime(double seconds) {
  remaining_->setText(QString::fromStdString(FormatRunTime(seconds)));
}

void TConvertForm::ShowAnimationFrame(int frame) {
  if (!clip_) return;
  const int count = std::max(1, clip_->frameCount());
  if (clip_->jumpToFrame((frame - 1) % count)) animation_->setPixmap(clip_->currentPixmap());
}

void TConvertForm::SetButtonCaption(const std::string& caption) {
  cancelButton_->setText(QString::fromStdString(caption));
  cancelButton_->setAccessibleName(cancelButton_->text());
}

Answer TConvertForm::Ask(const Question& question) { return AskRunQuestion(this, question); }

void TConvertForm::PumpEvents() { QCoreApplication::processEvents(); }
