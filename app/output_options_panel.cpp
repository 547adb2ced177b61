#include "app/output_options_panel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QInputMethodEvent>
#include <QTextCharFormat>
#include <QTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/application.h"
#include "convert/effect_table.h"
#include "convert/name_template.h"
#include "convert/output_naming.h"
#include "convert/output_rules.h"
#include "dialogs/number_box.h"
#include "dialogs/ui_prompts.h"

namespace {

// A real number in a number box of the main window, refused as a whole number is.
bool ReadRealNumberBox(NumberBox* box, double& value) {
  if (ParseRealText(box->Text(), value)) return true;
  TessalyApplication::ShowError(QObject::tr("'%1' is not a valid number").arg(box->Text()));
  return false;
}

// The page's number check: the first refused box stops the reading.
const NumberCheck kPageNumbers = {ReadWholeNumberBox, ReadRealNumberBox, true};
// The same check, silent.
const NumberCheck kQuietNumbers = {
    [](NumberBox* box, int& value) { return ParseWholeText(box->Text(), value); },
    [](NumberBox* box, double& value) { return ParseRealText(box->Text(), value); }, true};

// Where the groups of the rows stand: the output on top (in one line with the Save button); the
// naming policy and joining on the left; the codec options, the folder options and the controls
// of no group ("") on the right. A group named nowhere here goes at the end of the right column.
const char* const kOutputGroup = "Output";
const char* const kLeftGroups[] = {"When encounter same filename", "Image Joining"};
const char* const kRightGroups[] = {"GIF Compression", "TIF Compression", "When Converting", ""};

QString Caption(const EffectParam& p) { return QString::fromUtf8(p.group != nullptr ? p.group : ""); }

// A control in a two-column grid: a label before its box, a colour button before its swatch,
// anything else across both columns.
void Place(QGridLayout* grid, const ParamControl& c) {
  const int row = grid->rowCount();
  if (c.swatch != nullptr) {
    grid->addWidget(c.button, row, 0);
    grid->addWidget(c.swatch, row, 1);
  } else if (c.label != nullptr) {
    grid->addWidget(c.label, row, 0);
    grid->addWidget(c.Main(), row, 1);
  } else {
    grid->addWidget(c.Main(), row, 0, 1, 2);
  }
}

}  // namespace

bool ReadWholeNumberBox(NumberBox* box, int& value) {
  if (ParseWholeText(box->Text(), value)) return true;
  TessalyApplication::ShowError(QObject::tr("'%1' is not a valid integer value").arg(box->Text()));
  return false;
}

OutputOptionsPanel::OutputOptionsPanel(QWidget* parent)
    : QWidget(parent), controls_(GeneralSettingTable()) {
  setObjectName(QStringLiteral("OutputOptionsPanel"));

  // "Output": the type, the output box and its Save button in one line; the group's caption
  // names them.
  auto* output = new QGroupBox(tr("Output"), this);
  output->setObjectName(QStringLiteral("OutputGroup"));
  auto* outputLine = new QHBoxLayout(output);
  outputLine->setContentsMargins(6, 2, 6, 4);
  saveButton_ = new QToolButton(output);
  saveButton_->setObjectName(QStringLiteral("SaveButton"));
  saveButton_->setIcon(QIcon::fromTheme(QStringLiteral("document-open-folder"),
                                        style()->standardIcon(QStyle::SP_DirOpenIcon)));
  saveButton_->setToolTip(tr("Select an output folder or filename"));
  saveButton_->setAccessibleName(tr("Select an output folder or filename"));

  // Every other group is a box with a grid, made when its first row comes; an option group
  // whose box is its only caption stands by itself.
  struct Section {
    QString caption;
    QWidget* widget;
    QGridLayout* grid;
  };
  std::vector<Section> sections;
  auto sectionFor = [&](const QString& caption) -> Section& {
    for (Section& section : sections)
      if (section.caption == caption) return section;
    QWidget* box =
        caption.isEmpty() ? new QWidget(this) : new QGroupBox(TableText(caption.toStdString()), this);
    box->setObjectName(QString(caption).remove(QLatin1Char(' ')) + QStringLiteral("Group"));
    auto* grid = new QGridLayout(box);
    if (caption.isEmpty()) grid->setContentsMargins(0, 0, 0, 0);
    else grid->setContentsMargins(6, 2, 6, 4);
    grid->setVerticalSpacing(1);
    grid->setColumnStretch(1, 1);
    sections.push_back({caption, box, grid});
    return sections.back();
  };
  sections.reserve(GeneralSettingTable().size());
  for (const EffectParam& p : GeneralSettingTable()) {
    if (p.control == nullptr) continue;
    const QString caption = Caption(p);
    if (caption == QLatin1String(kOutputGroup)) {
      const ParamControl& c = controls_.Add(p, output, ControlLook::PageUnlabelled);
      outputLine->addWidget(c.Main(), c.text != nullptr ? 1 : 0);
      continue;
    }
    if (p.controlKind == ControlKind::RadioGroup && caption == QString::fromUtf8(p.label)) {
      const ParamControl& c = controls_.Add(p, this, ControlLook::Page);
      sections.push_back({caption, c.group, nullptr});
      continue;
    }
    Section& section = sectionFor(caption);
    Place(section.grid, controls_.Add(p, section.widget, ControlLook::Page));
  }
  // Under the name template: its fault, or the name it gives the selected picture.
  for (Section& section : sections)
    if (section.caption == QLatin1String("Output Names") && section.grid != nullptr) {
      nameExample_ = new QLabel(section.widget);
      nameExample_->setObjectName(QStringLiteral("NameExampleLabel"));
      nameExample_->setAccessibleName(tr("Name example"));
      nameExample_->setTextInteractionFlags(Qt::TextSelectableByMouse);
      nameExample_->setWordWrap(true);
      section.grid->addWidget(nameExample_, section.grid->rowCount(), 0, 1, 2);
    }
  exampleTimer_ = new QTimer(this);
  exampleTimer_->setSingleShot(true);
  exampleTimer_->setInterval(150);
  connect(exampleTimer_, &QTimer::timeout, this, [this] { ShowNameExample(); });
  // The last ten output folders, a click away.
  recentButton_ = new QToolButton(output);
  recentButton_->setObjectName(QStringLiteral("RecentFoldersButton"));
  recentButton_->setArrowType(Qt::DownArrow);
  recentButton_->setPopupMode(QToolButton::InstantPopup);
  recentButton_->setToolTip(tr("Recent output folders"));
  recentButton_->setAccessibleName(tr("Recent output folders"));
  recentButton_->setMenu(new QMenu(recentButton_));
  recentButton_->setEnabled(false);
  outputLine->addWidget(recentButton_);
  outputLine->addWidget(saveButton_);
  OutputTypeCombo()->setToolTip(tr("Select the output type"));
  // The output box takes a typed or pasted path; the file system completes it (folders for a
  // plain run, also files for a join or an animation).
  auto* paths = new QFileSystemModel(this);
  paths->setObjectName(QStringLiteral("OutputPaths"));
  paths->setRootPath(QString());
  auto* completer = new QCompleter(paths, this);
  completer->setObjectName(QStringLiteral("OutputCompleter"));
  completer->setCompletionMode(QCompleter::PopupCompletion);
  OutputDirectoryEdit()->setCompleter(completer);
  // The model reads a folder once it is its root: the folder being typed in.
  connect(OutputDirectoryEdit(), &QLineEdit::textEdited, paths, [paths](const QString& text) {
    const QString folder = text.endsWith(QLatin1Char('/')) ? text : QFileInfo(text).path();
    if (text.startsWith(QLatin1Char('/')) && QFileInfo(folder).isDir()) paths->setRootPath(folder);
  });
  OutputDirectoryEdit()->setPlaceholderText(tr("Type a folder, or choose one"));
  OutputDirectoryEdit()->setClearButtonEnabled(true);

  auto* left = new QVBoxLayout;
  left->setSpacing(4);
  auto* right = new QVBoxLayout;
  right->setSpacing(4);
  std::vector<bool> placed(sections.size(), false);
  auto place = [&](QVBoxLayout* column, const QString& caption) {
    for (size_t i = 0; i < sections.size(); ++i)
      if (!placed[i] && sections[i].caption == caption) {
        column->addWidget(sections[i].widget);
        placed[i] = true;
      }
  };
  for (const char* caption : kLeftGroups) place(left, QString::fromUtf8(caption));
  for (const char* caption : kRightGroups) place(right, QString::fromUtf8(caption));
  for (size_t i = 0; i < sections.size(); ++i)
    if (!placed[i]) right->addWidget(sections[i].widget);
  left->addStretch(1);
  right->addStretch(1);
  auto* columns = new QHBoxLayout;
  columns->addLayout(left, 1);
  columns->addLayout(right, 1);
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(4);
  page->addWidget(output);
  page->addLayout(columns, 1);

  // Start-up values.
  ShowValues(StartupSettings());
  JoinTypeRadioClick();

  controls_.OnChange(this, [this] { OutputTypeComboChange(); });
  controls_.OnChange(this, [this] { emit ValuesChanged(); });
  controls_.OnColorChosen([this](const ParamControl&, const QColor&) { emit ValuesChanged(); });
  for (const ParamControl* c : controls_.All()) {
    QLineEdit* edit = c->box != nullptr ? c->box->Edit() : c->text;
    if (edit != nullptr)
      connect(edit, &QLineEdit::textChanged, this, [this] { emit ValuesChanged(); });
  }
  connect(this, &OutputOptionsPanel::ValuesChanged, this, [this] { RefreshNameExample(); });
  NameTemplateEdit()->setPlaceholderText(tr("The input's name; e.g. {date:%Y-%m-%d}_{n:03}"));
  RefreshNameExample();
  connect(JoinTypeRadio(), &QButtonGroup::idClicked, this, [this] { JoinTypeRadioClick(); });
  connect(InlineCheck(), &QCheckBox::clicked, this, [this] { JoinTypeRadioClick(); });
  connect(LoopForeverCheck(), &QCheckBox::clicked, this, [this] { JoinTypeRadioClick(); });
  connect(saveButton_, &QToolButton::clicked, this, [this] { SaveButtonClick(); });
}

const ParamControl& OutputOptionsPanel::Control(const char* key) const {
  const ParamControl* c = controls_.Of(key);
  Q_ASSERT(c != nullptr);
  return *c;
}

QComboBox* OutputOptionsPanel::OutputTypeCombo() const { return Control("outputtype").list; }
QLineEdit* OutputOptionsPanel::OutputDirectoryEdit() const {
  return Control("outputdirectory").text;
}
QLineEdit* OutputOptionsPanel::NameTemplateEdit() const { return Control("nametemplate").text; }
QButtonGroup* OutputOptionsPanel::SameFilename() const {
  return Control("whenencountername").choices;
}
QButtonGroup* OutputOptionsPanel::JoinTypeRadio() const { return Control("jointype").choices; }
NumberBox* OutputOptionsPanel::ImagesPerRowEdit() const { return Control("imagesperrow").box; }
QCheckBox* OutputOptionsPanel::InlineCheck() const { return Control("inline").check; }
NumberBox* OutputOptionsPanel::GifTimeEditbox() const { return Control("gifframetime").box; }
NumberBox* OutputOptionsPanel::GifLoopsEditbox() const { return Control("gifloops").box; }
QCheckBox* OutputOptionsPanel::LoopForeverCheck() const { return Control("loopforever").check; }
QButtonGroup* OutputOptionsPanel::GIFCompRadio() const {
  return Control("gifcompression").choices;
}
QButtonGroup* OutputOptionsPanel::TifCompRadio() const {
  return Control("tifcompression").choices;
}
QCheckBox* OutputOptionsPanel::IncludeSubfoldersCheck() const {
  return Control("includesubfolders").check;
}
QCheckBox* OutputOptionsPanel::CopyFolderStructureCheck() const {
  return Control("copyfolderstructure").check;
}
NumberBox* OutputOptionsPanel::QualityEditbox() const { return Control("imagequality").box; }
QCheckBox* OutputOptionsPanel::WebpLosslessCheck() const { return Control("webplossless").check; }
QCheckBox* OutputOptionsPanel::UseTransCheck() const { return Control("usetrans").check; }
QPushButton* OutputOptionsPanel::ColorButton() const { return Control("transcolor").button; }
ColorSwatch* OutputOptionsPanel::ColorShape() const { return Control("transcolor").swatch; }

QGroupBox* OutputOptionsPanel::GroupOf(QButtonGroup* group) const {
  return qobject_cast<QGroupBox*>(group->parent());
}

int OutputOptionsPanel::JoinType() const { return std::max(0, JoinTypeRadio()->checkedId()); }

uint32_t OutputOptionsPanel::TransColor() const { return ColorShape()->Value(); }

bool OutputOptionsPanel::IncludeSubfolders() const { return IncludeSubfoldersCheck()->isChecked(); }

ConversionSettings OutputOptionsPanel::Shown() const {
  ConversionSettings shown;
  controls_.ReadChoices(shown);
  return shown;
}

void OutputOptionsPanel::JoinTypeRadioClick() {
  QComboBox* type = OutputTypeCombo();
  type->setCurrentIndex(OutputTypeIndex(
      RunOutputType(JoinKind(JoinType()), type->currentText().toStdString())));
  OutputTypeComboChange();
  // A folder does not name a picture and a picture's name is no folder: the box shows what it
  // holds for this kind of output and keeps the text of the others.
  const int kind = OutputKind(JoinType());
  if (kind != shownKind_) {
    kept_[shownKind_] = OutputDirectoryEdit()->text();
    OutputDirectoryEdit()->setText(kept_[kind]);
    shownKind_ = kind;
  }
  auto* paths = qobject_cast<QFileSystemModel*>(OutputDirectoryEdit()->completer()->model());
  paths->setFilter(kind == 0 ? QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives
                             : QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Drives);
}

void OutputOptionsPanel::SetRecentFolders(const QStringList& folders) {
  recent_.clear();
  for (const QString& folder : folders) {
    const QString clean = QDir::cleanPath(folder);
    if (!folder.isEmpty() && !recent_.contains(clean)) recent_ << clean;
  }
  while (recent_.size() > 10) recent_.removeLast();
  FillRecentMenu();
}

void OutputOptionsPanel::RememberFolder(const QString& folder) {
  QStringList folders = recent_;
  folders.prepend(folder);
  SetRecentFolders(folders);
}

void OutputOptionsPanel::FillRecentMenu() {
  QMenu* menu = recentButton_->menu();
  menu->clear();
  for (const QString& folder : recent_) {
    // A join keeps its file's name and goes to the folder chosen.
    menu->addAction(folder, this, [this, folder] {
      QLineEdit* box = OutputDirectoryEdit();
      const QString name = QFileInfo(box->text()).fileName();
      box->setText(shownKind_ == 0 || name.isEmpty() ? folder : QDir(folder).filePath(name));
    });
  }
  recentButton_->setEnabled(!recent_.isEmpty());
}

void OutputOptionsPanel::OutputTypeComboChange() {
  controls_.ApplyEnabling(Shown());
  // The folder chooser and the recent folders go with the output box (not needed next to each
  // picture).
  const bool box = OutputDirectoryEdit()->isEnabled();
  saveButton_->setEnabled(box);
  recentButton_->setEnabled(box && !recent_.isEmpty());
}

namespace {

// Marks characters [start, start + length) of the box with a red wavy underline (none for a
// length of 0), through the formats a line edit shows for text being composed: the text itself
// and the cursor stay as the user left them.
void MarkInBox(QLineEdit* box, int start, int length) {
  QList<QInputMethodEvent::Attribute> formats;
  if (length > 0) {
    QTextCharFormat wavy;
    wavy.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    wavy.setUnderlineColor(Qt::red);
    formats << QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat,
                                            start - box->cursorPosition(), length, wavy);
  }
  QInputMethodEvent event(QString(), formats);
  QCoreApplication::sendEvent(box, &event);
  box->setProperty("faultStart", length > 0 ? start : -1);
  box->setProperty("faultLength", length);
}

}  // namespace

void OutputOptionsPanel::RefreshNameExample() {
  if (nameExample_ == nullptr) return;
  QLineEdit* box = NameTemplateEdit();
  const QByteArray text = box->text().toUtf8();
  NameTemplate nameTemplate;
  NameTemplateError error;
  if (!nameTemplate.Parse(text.toStdString(), &error)) {
    exampleTimer_->stop();
    // The fault's bytes as the box counts characters.
    const int start = QString::fromUtf8(text.left(int(error.offset))).size();
    const int length = QString::fromUtf8(text.mid(int(error.offset), int(error.length))).size();
    MarkInBox(box, start, length);
    const QString message = QString::fromStdString(error.message);
    box->setToolTip(message);
    box->setAccessibleDescription(message);
    nameExample_->setStyleSheet(QStringLiteral("color: red"));
    nameExample_->setText(message);
    emit NameExampleShown(message);
    return;
  }
  if (box->property("faultStart").toInt() >= 0 && box->property("faultLength").toInt() > 0)
    MarkInBox(box, 0, 0);
  box->setToolTip(tr("Tokens: {name} {ext} {folder} {type} {n} {n:03} {date} {date:FORMAT} "
                     "{width} {height}, with :lower or :upper on text tokens"));
  box->setAccessibleDescription(QString());
  exampleTimer_->start();
}

void OutputOptionsPanel::ShowNameExample() {
  ConversionSettings s = StartupSettings();
  QString text;
  const int file = exampleSource_ && ReadStoredValuesQuietly(s) ? exampleSource_(s) : -1;
  if (file < 0) {
    text = tr("Example: add a picture to see the name it gets");
  } else {
    s.OutputType = RunOutputType(s.JoinType, s.OutputType);
    const std::string path = PredictOutputPath(s, size_t(file));
    text = path.empty() ? tr("Example: the selected picture cannot be read")
                        : tr("Example: %1").arg(QFileInfo(QString::fromStdString(path)).fileName());
    nameExample_->setToolTip(QString::fromStdString(path));
  }
  nameExample_->setStyleSheet(QString());
  nameExample_->setText(text);
  emit NameExampleShown(text);
}

void OutputOptionsPanel::SaveButtonClick() {
  QString chosen;
  // The chooser starts where the box points, else at the plain run's folder.
  QString start = OutputDirectoryEdit()->text();
  if (start.isEmpty() && shownKind_ != 0) start = kept_[0];
  switch (JoinType()) {
    case 0:
      chosen = Prompts().ExistingFolder(
          this, tr("Select a directory you want your images to be saved into"), start);
      break;
    case 1:
    case 2: {
      QStringList filters;
      for (const std::string& name : OutputTypeNames()) {
        QString type = QString::fromStdString(name);
        filters << QStringLiteral("%1 Files (*.%2)").arg(type, type.toLower());
      }
      chosen = Prompts().SaveFile(this, tr("Save As"), start, filters.join(QStringLiteral(";;")),
                                  QStringLiteral("bmp"));
      break;
    }
    default:
      chosen = Prompts().SaveFile(this, tr("Save As"), start, tr("GIF Files (*.gif)"),
                                  QStringLiteral("gif"));
      break;
  }
  if (!chosen.isEmpty()) OutputDirectoryEdit()->setText(chosen);
}

QString OutputOptionsPanel::ExpandTypedPath(const QString& text) {
  // A typed path loses surrounding blanks, and "~" is the home folder, as in a shell.
  QString typed = text.trimmed();
  if (typed == QLatin1String("~") || typed.startsWith(QLatin1String("~/")))
    typed = QDir::homePath() + typed.mid(1);
  return typed;
}

bool OutputOptionsPanel::FillRunSettings(ConversionSettings& s) {
  QLineEdit* box = OutputDirectoryEdit();
  const QString typed = ExpandTypedPath(box->text());
  if (typed != box->text()) box->setText(typed);
  // Next to each picture, a plain conversion needs no output folder.
  const bool nextToInput = JoinType() == 0 && Control("nexttoinput").check->isChecked();
  if (box->text().isEmpty() && !nextToInput) SaveButtonClick();
  if (box->text().isEmpty() && !nextToInput) return false;
  // The boxes are read whatever their enabled state: a bad number in a box that does not
  // apply to this run still stops it.
  if (!ReadStoredValues(s)) return false;
  const std::string fault = NameTemplateFault(s.NameTemplate);
  if (!fault.empty() && JoinType() == 0) {
    TessalyApplication::ShowError(tr("Name Template: %1").arg(QString::fromStdString(fault)));
    NameTemplateEdit()->setFocus();
    return false;
  }
  if (!TransparencyApplies(s)) s.UseTrans = false;
  if (nextToInput) {
    s.OutputDirectory.clear();  // the window then opens the first output's folder
    return true;
  }
  const QString output = box->text();
  RememberFolder(shownKind_ == 0 ? QFileInfo(output).absoluteFilePath()
                                 : QFileInfo(output).absolutePath());
  return true;
}

bool OutputOptionsPanel::ReadStoredValues(ConversionSettings& s) {
  if (!controls_.ReadNumbers(s, kPageNumbers)) return false;
  controls_.ReadChoices(s);
  return true;
}

bool OutputOptionsPanel::ReadStoredValuesQuietly(ConversionSettings& s) const {
  if (!controls_.ReadNumbers(s, kQuietNumbers)) return false;
  controls_.ReadChoices(s);
  return true;
}

void OutputOptionsPanel::ShowValues(const ConversionSettings& s) {
  controls_.Show(s, OutOfRange::Nearest);
  // The box now holds the output of the join type shown; the texts kept for the other kinds
  // belonged to the values replaced.
  for (QString& text : kept_) text.clear();
  shownKind_ = OutputKind(JoinType());
}
