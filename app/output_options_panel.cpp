#include "app/output_options_panel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/application.h"
#include "convert/effect_table.h"
#include "dialogs/effect_dialog.h"
#include "dialogs/number_box.h"
#include "dialogs/ui_prompts.h"

namespace {

const EffectParam& Setting(const char* key) {
  const EffectParam* p = FindParam(GeneralSettingTable(), key);
  Q_ASSERT(p != nullptr);
  return *p;
}

QString Label(const EffectParam& p) { return QString::fromUtf8(p.label); }

QCheckBox* MakeCheck(const char* key, QWidget* parent) {
  const EffectParam& p = Setting(key);
  auto* check = new QCheckBox(Label(p), parent);
  check->setObjectName(QString::fromLatin1(p.control));
  check->setAccessibleName(Label(p));
  return check;
}

// A number box with its label before it, named and ranged as the table says.
NumberBox* MakeNumber(const char* key, QWidget* parent, QGridLayout* grid, int row) {
  const EffectParam& p = Setting(key);
  auto* label = new QLabel(Label(p), parent);
  auto* box = new NumberBox(parent);
  box->setObjectName(QString::fromLatin1(p.control));
  box->SetLabel(Label(p));
  box->SetArrowRange(p.arrows.min, p.arrows.max);
  label->setBuddy(box->Edit());
  label->setObjectName(QString::fromLatin1(p.control) + QStringLiteral("Label"));
  grid->addWidget(label, row, 0);
  grid->addWidget(box, row, 1);
  return box;
}

// An option group over the table's items, laid out in its columns and filled column by column
// (the first items go down the first column). Button ids are the item indexes.
QButtonGroup* MakeRadioGroup(const char* key, QGroupBox* box) {
  const EffectParam& p = Setting(key);
  box->setTitle(Label(p));
  box->setObjectName(QString::fromLatin1(p.control));
  box->setAccessibleName(Label(p));
  auto* group = new QButtonGroup(box);
  group->setObjectName(QString::fromLatin1(p.control));
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(6, 2, 6, 4);
  grid->setVerticalSpacing(0);
  const int count = int(p.choices->size());
  const int columns = std::max(1, p.columns);
  const int perColumn = (count + columns - 1) / columns;
  for (int i = 0; i < count; ++i) {
    QString text = QString::fromUtf8((*p.choices)[size_t(i)].c_str());
    auto* button = new QRadioButton(text, box);
    button->setObjectName(QStringLiteral("%1Item%2").arg(QString::fromLatin1(p.control)).arg(i));
    button->setAccessibleName(text);
    group->addButton(button, i);
    grid->addWidget(button, i % perColumn, i / perColumn);
  }
  return group;
}

void CheckItem(QButtonGroup* group, int index) {
  const int count = int(group->buttons().size());
  index = std::clamp(index, 0, count - 1);
  group->button(index)->setChecked(true);
}

}  // namespace

bool ReadWholeNumberBox(NumberBox* box, int& value) {
  if (ParseWholeText(box->Text(), value)) return true;
  TessalyApplication::ShowError(QObject::tr("'%1' is not a valid integer value").arg(box->Text()));
  return false;
}

TransparencySwatch::TransparencySwatch(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setMinimumSize(32, 20);
}

void TransparencySwatch::ShowSolid(const QColor& color) {
  hatched_ = false;
  color_ = color;
  update();
}

void TransparencySwatch::ShowHatched() {
  hatched_ = true;
  update();
}

void TransparencySwatch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QRect r = rect().adjusted(0, 0, -1, -1);
  if (hatched_)
    painter.fillRect(r, QBrush(Qt::white, Qt::BDiagPattern));
  else
    painter.fillRect(r, color_);
  painter.setPen(palette().color(QPalette::Dark));
  painter.drawRect(r);
}

OutputOptionsPanel::OutputOptionsPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("OutputOptionsPanel"));

  // "Output": the type, the output box and its Save button.
  auto* output = new QGroupBox(tr("Output"), this);
  output->setObjectName(QStringLiteral("OutputGroup"));
  outputType_ = new QComboBox(output);
  {
    const EffectParam& p = Setting("outputtype");
    outputType_->setObjectName(QString::fromLatin1(p.control));
    for (const std::string& name : *p.choices) outputType_->addItem(QString::fromStdString(name));
    outputType_->setToolTip(tr("Select the output type"));
    outputType_->setAccessibleName(Label(p));
  }
  outputDirectory_ = new QLineEdit(output);
  {
    const EffectParam& p = Setting("outputdirectory");
    outputDirectory_->setObjectName(QString::fromLatin1(p.control));
    outputDirectory_->setReadOnly(true);
    outputDirectory_->setAccessibleName(Label(p));
  }
  saveButton_ = new QToolButton(output);
  saveButton_->setObjectName(QStringLiteral("SaveButton"));
  saveButton_->setIcon(QIcon::fromTheme(QStringLiteral("document-open-folder"),
                                        style()->standardIcon(QStyle::SP_DirOpenIcon)));
  saveButton_->setToolTip(tr("Select an output folder or filename"));
  saveButton_->setAccessibleName(tr("Select an output folder or filename"));
  {
    auto* layout = new QHBoxLayout(output);
    layout->setContentsMargins(6, 2, 6, 4);
    layout->addWidget(outputType_);
    layout->addWidget(outputDirectory_, 1);
    layout->addWidget(saveButton_);
  }

  // "Image Joining": the join type and the options of joining and animating.
  auto* joining = new QGroupBox(tr("Image Joining"), this);
  joining->setObjectName(QStringLiteral("ImageJoiningGroup"));
  auto* joinBox = new QGroupBox(joining);
  joinType_ = MakeRadioGroup("jointype", joinBox);
  auto* joinGrid = new QGridLayout;
  joinGrid->setVerticalSpacing(1);
  imagesPerRow_ = MakeNumber("imagesperrow", joining, joinGrid, 0);
  inline_ = MakeCheck("inline", joining);
  joinGrid->addWidget(inline_, 1, 0, 1, 2);
  gifTime_ = MakeNumber("gifframetime", joining, joinGrid, 2);
  gifLoops_ = MakeNumber("gifloops", joining, joinGrid, 3);
  loopForever_ = MakeCheck("loopforever", joining);
  joinGrid->addWidget(loopForever_, 4, 0, 1, 2);
  joinGrid->setColumnStretch(1, 1);
  {
    auto* layout = new QVBoxLayout(joining);
    layout->setContentsMargins(6, 2, 6, 4);
    layout->setSpacing(2);
    layout->addWidget(joinBox);
    layout->addLayout(joinGrid);
  }

  auto* sameBox = new QGroupBox(this);
  sameFilename_ = MakeRadioGroup("whenencountername", sameBox);
  auto* gifBox = new QGroupBox(this);
  gifCompression_ = MakeRadioGroup("gifcompression", gifBox);
  auto* tifBox = new QGroupBox(this);
  tifCompression_ = MakeRadioGroup("tifcompression", tifBox);

  auto* converting = new QGroupBox(tr("When Converting"), this);
  converting->setObjectName(QStringLiteral("WhenConvertingGroup"));
  includeSubfolders_ = MakeCheck("includesubfolders", converting);
  copyFolderStructure_ = MakeCheck("copyfolderstructure", converting);
  {
    auto* layout = new QVBoxLayout(converting);
    layout->setContentsMargins(6, 2, 6, 4);
    layout->setSpacing(0);
    layout->addWidget(includeSubfolders_);
    layout->addWidget(copyFolderStructure_);
  }

  // Quality and transparency stand on the page itself.
  auto* qualityGrid = new QGridLayout;
  quality_ = MakeNumber("imagequality", this, qualityGrid, 0);
  qualityGrid->setColumnStretch(1, 1);
  webpLossless_ = MakeCheck("webplossless", this);
  useTrans_ = MakeCheck("usetrans", this);
  colorButton_ = new QPushButton(Label(Setting("transcolor")), this);
  colorButton_->setObjectName(QStringLiteral("ColorButton"));
  colorButton_->setAccessibleName(Label(Setting("transcolor")));
  colorShape_ = new TransparencySwatch(this);
  colorShape_->setObjectName(QString::fromLatin1(Setting("transcolor").control));
  colorShape_->setAccessibleName(tr("Transparency colour"));
  auto* colorRow = new QHBoxLayout;
  colorRow->addWidget(colorButton_);
  colorRow->addWidget(colorShape_, 1);

  // The output on top; the naming policy and joining on the left, the codec options, the
  // folder options and transparency on the right.
  auto* left = new QVBoxLayout;
  left->setSpacing(4);
  left->addWidget(sameBox);
  left->addWidget(joining);
  left->addStretch(1);
  auto* right = new QVBoxLayout;
  right->setSpacing(4);
  right->addWidget(gifBox);
  right->addWidget(tifBox);
  right->addWidget(converting);
  right->addLayout(qualityGrid);
  right->addWidget(webpLossless_);
  right->addWidget(useTrans_);
  right->addLayout(colorRow);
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

  connect(outputType_, &QComboBox::activated, this, [this] { OutputTypeComboChange(); });
  connect(useTrans_, &QCheckBox::clicked, this, [this] { OutputTypeComboChange(); });
  connect(joinType_, &QButtonGroup::idClicked, this, [this] { JoinTypeRadioClick(); });
  connect(inline_, &QCheckBox::clicked, this, [this] { JoinTypeRadioClick(); });
  connect(loopForever_, &QCheckBox::clicked, this, [this] { JoinTypeRadioClick(); });
  connect(saveButton_, &QToolButton::clicked, this, [this] { SaveButtonClick(); });
  connect(colorButton_, &QPushButton::clicked, this, [this] { ColorButtonClick(); });
}

QGroupBox* OutputOptionsPanel::GroupOf(QButtonGroup* group) const {
  return qobject_cast<QGroupBox*>(group->parent());
}

int OutputOptionsPanel::JoinType() const { return std::max(0, joinType_->checkedId()); }

bool OutputOptionsPanel::IncludeSubfolders() const { return includeSubfolders_->isChecked(); }

void OutputOptionsPanel::SetGroupEnabled(QButtonGroup* group, bool enabled) {
  GroupOf(group)->setEnabled(enabled);
}

void OutputOptionsPanel::SetNumberEnabled(NumberBox* box, bool enabled) {
  box->setEnabled(enabled);
  if (auto* label = findChild<QLabel*>(box->objectName() + QStringLiteral("Label")))
    label->setEnabled(enabled);
}

void OutputOptionsPanel::JoinTypeRadioClick() {
  const int join = JoinType();
  const bool none = join == 0;
  const bool line = join == 1 || join == 2;
  const bool animation = join == 3;

  if (none) {
    outputType_->setEnabled(true);
    if (outputType_->currentIndex() < 0) outputType_->setCurrentIndex(0);  // "BMP"
  } else {
    outputType_->setCurrentIndex(-1);
    outputType_->setEnabled(false);
  }
  inline_->setEnabled(line);
  SetNumberEnabled(imagesPerRow_, line && !inline_->isChecked());
  SetNumberEnabled(gifTime_, animation);
  SetNumberEnabled(gifLoops_, animation && !loopForever_->isChecked());
  loopForever_->setEnabled(animation);
  SetGroupEnabled(sameFilename_, none);
  SetGroupEnabled(tifCompression_, !animation);
  copyFolderStructure_->setEnabled(none);

  // A folder does not name a picture and a picture's name is no folder: the output box only
  // keeps what it holds for the join type it was chosen for.
  if (join != storedJoinType_) outputDirectory_->clear();
  OutputTypeComboChange();
}

void OutputOptionsPanel::OutputTypeComboChange() {
  const QString type = outputType_->currentText();
  const bool usable = type.isEmpty() || type == QLatin1String("GIF") ||
                      type == QLatin1String("ICO") || type == QLatin1String("PNG");
  useTrans_->setEnabled(usable);
  if (usable && useTrans_->isChecked()) {
    colorShape_->ShowSolid(SettingsToQColor(transColor_, palette()));
    colorButton_->setEnabled(true);
  } else {
    colorShape_->ShowHatched();
    colorButton_->setEnabled(false);
  }
}

void OutputOptionsPanel::SaveButtonClick() {
  QString chosen;
  switch (JoinType()) {
    case 0:
      chosen = Prompts().ExistingFolder(
          this, tr("Select a directory you want your images to be saved into"), QString());
      break;
    case 1:
    case 2: {
      QStringList filters;
      for (const std::string& name : OutputTypeNames()) {
        QString type = QString::fromStdString(name);
        filters << QStringLiteral("%1 Files (*.%2)").arg(type, type.toLower());
      }
      chosen = Prompts().SaveFile(this, tr("Save As"), QString(),
                                  filters.join(QStringLiteral(";;")), QStringLiteral("bmp"));
      break;
    }
    default:
      chosen = Prompts().SaveFile(this, tr("Save As"), QString(), tr("GIF Files (*.gif)"),
                                  QStringLiteral("gif"));
      break;
  }
  if (!chosen.isEmpty()) outputDirectory_->setText(chosen);
}

void OutputOptionsPanel::ColorButtonClick() {
  std::optional<QColor> chosen = Prompts().Color(this, SettingsToQColor(transColor_, palette()));
  if (!chosen) return;
  transColor_ = QColorToSettings(*chosen);
  colorShape_->ShowSolid(*chosen);
}

bool OutputOptionsPanel::ReadNumbers(ConversionSettings& s) {
  return ReadWholeNumberBox(imagesPerRow_, s.ImagesPerRow) &&
         ReadWholeNumberBox(gifTime_, s.GifFrameTime) &&
         ReadWholeNumberBox(gifLoops_, s.GifLoops) &&
         ReadWholeNumberBox(quality_, s.ImageQuality);
}

bool OutputOptionsPanel::FillRunSettings(ConversionSettings& s) {
  s.OutputType = outputType_->currentText().toStdString();
  if (outputDirectory_->text().isEmpty()) SaveButtonClick();
  if (outputDirectory_->text().isEmpty()) return false;
  s.OutputDirectory = outputDirectory_->text().toStdString();
  s.JoinType = JoinKind(JoinType());
  // The boxes are read whatever their enabled state: a bad number in a box that does not
  // apply to this run still stops it.
  if (!ReadWholeNumberBox(imagesPerRow_, s.ImagesPerRow)) return false;
  s.Inline = inline_->isChecked();
  s.CopyFolderStructure = copyFolderStructure_->isChecked();
  s.WhenEncounterName = SameNamePolicy(std::max(0, sameFilename_->checkedId()));
  if (!ReadWholeNumberBox(gifTime_, s.GifFrameTime) ||
      !ReadWholeNumberBox(gifLoops_, s.GifLoops))
    return false;
  s.LoopForever = loopForever_->isChecked();
  if (!ReadWholeNumberBox(quality_, s.ImageQuality)) return false;
  s.GifCompression = std::max(0, gifCompression_->checkedId());
  s.TifCompression = std::max(0, tifCompression_->checkedId());
  s.WebpLossless = webpLossless_->isChecked();
  s.UseTrans = useTrans_->isChecked() && useTrans_->isEnabledTo(this);
  s.TransColor = transColor_;
  s.IncludeSubfolders = includeSubfolders_->isChecked();
  return true;
}

bool OutputOptionsPanel::ReadStoredValues(ConversionSettings& s) {
  if (!ReadNumbers(s)) return false;
  s.OutputType = outputType_->currentText().toStdString();
  s.OutputDirectory = outputDirectory_->text().toStdString();
  s.JoinType = JoinKind(JoinType());
  s.Inline = inline_->isChecked();
  s.IncludeSubfolders = includeSubfolders_->isChecked();
  s.CopyFolderStructure = copyFolderStructure_->isChecked();
  s.WhenEncounterName = SameNamePolicy(std::max(0, sameFilename_->checkedId()));
  s.LoopForever = loopForever_->isChecked();
  s.GifCompression = std::max(0, gifCompression_->checkedId());
  s.TifCompression = std::max(0, tifCompression_->checkedId());
  s.WebpLossless = webpLossless_->isChecked();
  s.UseTrans = useTrans_->isChecked();
  s.TransColor = colorShape_->IsHatched() ? ColorWhite : transColor_;
  return true;
}

void OutputOptionsPanel::ShowValues(const ConversionSettings& s) {
  outputType_->setCurrentIndex(OutputTypeIndex(s.OutputType));
  outputDirectory_->setText(QString::fromStdString(s.OutputDirectory));
  CheckItem(joinType_, int(s.JoinType));
  imagesPerRow_->ShowWhole(s.ImagesPerRow);
  inline_->setChecked(s.Inline);
  includeSubfolders_->setChecked(s.IncludeSubfolders);
  copyFolderStructure_->setChecked(s.CopyFolderStructure);
  CheckItem(sameFilename_, int(s.WhenEncounterName));
  gifTime_->ShowWhole(s.GifFrameTime);
  gifLoops_->ShowWhole(s.GifLoops);
  loopForever_->setChecked(s.LoopForever);
  quality_->ShowWhole(s.ImageQuality);
  CheckItem(gifCompression_, s.GifCompression);
  CheckItem(tifCompression_, s.TifCompression);
  webpLossless_->setChecked(s.WebpLossless);
  useTrans_->setChecked(s.UseTrans);
  transColor_ = s.TransColor;
}
