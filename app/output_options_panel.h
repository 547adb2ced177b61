// The output options of the "Settings" page: output type and place, joining, the same-filename
// policy, the codec options and the transparency colour, with the two rules that keep them
// consistent (the join-type rule and the output-type rule) and the output chooser.
#pragma once

#include <QColor>
#include <QWidget>
#include <cstdint>

#include "convert/conversion_settings.h"

class NumberBox;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// A bar that shows a colour solid, or white diagonal hatching over the page's background.
class TransparencySwatch : public QWidget {
  Q_OBJECT
 public:
  explicit TransparencySwatch(QWidget* parent = nullptr);
  void ShowSolid(const QColor& color);
  void ShowHatched();
  bool IsHatched() const { return hatched_; }
  // The solid colour; meaningless while hatched.
  QColor SolidColor() const { return color_; }
  QSize sizeHint() const override { return {64, 20}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool hatched_ = true;
  QColor color_ = Qt::white;
};

class OutputOptionsPanel : public QWidget {
  Q_OBJECT
 public:
  explicit OutputOptionsPanel(QWidget* parent = nullptr);

  // The join-type rule: enables what makes sense for the chosen join type, empties the output
  // box when the join type differs from the one of the stored defaults, then runs the
  // output-type rule. Runs when a join type is chosen and when "Inline" or "Loop Forever" is
  // clicked.
  void JoinTypeRadioClick();
  // The output-type rule: whether transparency can be used, and the swatch. Runs when an output
  // type is chosen and when "Use Transparency" is clicked.
  void OutputTypeComboChange();
  // The output chooser: a folder, the joined picture's file or the animation's file, by the
  // join type. Cancel leaves the output box as it is.
  void SaveButtonClick();
  // The "Transparency" button: the colour dialog at the current transparency colour.
  void ColorButtonClick();

  // The general settings of a run, in the order a conversion start reads them. An empty output
  // box runs the chooser first. False when nothing is to start: the output box stayed empty
  // (silently), or a number box does not hold a whole number (the user has been told).
  bool FillRunSettings(ConversionSettings& settings);
  // The values as the stored defaults keep them: the type "" when none is selected, the "Use
  // Transparency" check mark also while it is unusable, and the colour the swatch shows (white
  // while hatched). False, with the user told, when a number box does not hold a whole number.
  bool ReadStoredValues(ConversionSettings& settings);
  // Puts stored or factory values into the controls; the rules are not run. Indexes outside
  // their group are shown as the nearest item, which is then the value the group holds.
  void ShowValues(const ConversionSettings& settings);

  int JoinType() const;
  // The join type of the stored defaults: 0 until stored defaults are loaded.
  int StoredJoinType() const { return storedJoinType_; }
  void SetStoredJoinType(int joinType) { storedJoinType_ = joinType; }
  // The current transparency colour (red in the lowest byte).
  uint32_t TransColor() const { return transColor_; }
  void SetTransColor(uint32_t color) { transColor_ = color; }
  bool IncludeSubfolders() const;

  QComboBox* OutputTypeCombo() const { return outputType_; }
  QLineEdit* OutputDirectoryEdit() const { return outputDirectory_; }
  QToolButton* SaveButton() const { return saveButton_; }
  QButtonGroup* SameFilename() const { return sameFilename_; }
  QButtonGroup* JoinTypeRadio() const { return joinType_; }
  NumberBox* ImagesPerRowEdit() const { return imagesPerRow_; }
  QCheckBox* InlineCheck() const { return inline_; }
  NumberBox* GifTimeEditbox() const { return gifTime_; }
  NumberBox* GifLoopsEditbox() const { return gifLoops_; }
  QCheckBox* LoopForeverCheck() const { return loopForever_; }
  QButtonGroup* GIFCompRadio() const { return gifCompression_; }
  QButtonGroup* TifCompRadio() const { return tifCompression_; }
  QCheckBox* IncludeSubfoldersCheck() const { return includeSubfolders_; }
  QCheckBox* CopyFolderStructureCheck() const { return copyFolderStructure_; }
  NumberBox* QualityEditbox() const { return quality_; }
  QCheckBox* WebpLosslessCheck() const { return webpLossless_; }
  QCheckBox* UseTransCheck() const { return useTrans_; }
  QPushButton* ColorButton() const { return colorButton_; }
  TransparencySwatch* ColorShape() const { return colorShape_; }
  QGroupBox* GroupOf(QButtonGroup* group) const;

 private:
  // The number boxes of the page in the order a conversion start and Save Defaults read them.
  bool ReadNumbers(ConversionSettings& settings);
  void SetGroupEnabled(QButtonGroup* group, bool enabled);
  void SetNumberEnabled(NumberBox* box, bool enabled);

  QComboBox* outputType_;
  QLineEdit* outputDirectory_;
  QToolButton* saveButton_;
  QButtonGroup* sameFilename_;
  QButtonGroup* joinType_;
  NumberBox* imagesPerRow_;
  QCheckBox* inline_;
  NumberBox* gifTime_;
  NumberBox* gifLoops_;
  QCheckBox* loopForever_;
  QButtonGroup* gifCompression_;
  QButtonGroup* tifCompression_;
  QCheckBox* includeSubfolders_;
  QCheckBox* copyFolderStructure_;
  NumberBox* quality_;
  QCheckBox* webpLossless_;
  QCheckBox* useTrans_;
  QPushButton* colorButton_;
  TransparencySwatch* colorShape_;

  uint32_t transColor_ = ColorBlack;
  int storedJoinType_ = 0;
};

// The whole number in a number box of the main window; any other text stops the operation
// with "'<text>' is not a valid integer value" in the application's error box. False then.
bool ReadWholeNumberBox(NumberBox* box, int& value);
