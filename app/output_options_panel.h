// The output options of the "Settings" page: output type and place, joining, the same-filename
// policy, the codec options and the transparency colour. Every control is built from its
// general-settings row and bound to the record through the same binding as the effect dialogs;
// the rows' enabling rules keep the controls consistent (the join-type rule and the output-type
// rule). The page adds the output chooser. The output box takes typed and pasted paths with
// completion from the file system, offers the last ten output folders, and keeps the plain run's
// folder, the joined picture's file and the animation's file apart when the join type changes.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

#include "convert/conversion_settings.h"
#include "dialogs/param_controls.h"

class NumberBox;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QTimer;
class QLineEdit;
class QPushButton;
class QToolButton;

class OutputOptionsPanel : public QWidget {
  Q_OBJECT
 public:
  explicit OutputOptionsPanel(QWidget* parent = nullptr);

  // The join-type rule: the type list shows no type while joining and "BMP" for a plain
  // conversion without one; the controls are enabled by their rules; the output box shows
  // what was chosen or typed for this kind of output (a folder, a picture's file, an animation's
  // file), and keeps the others for when their kind comes back. Runs when a join type is chosen
  // and when "Inline" or "Loop Forever" is clicked.
  void JoinTypeRadioClick();
  // The rules of every control for the values shown, "Use Transparency" and its swatch with
  // them. Runs whenever a list, group or check changes.
  void OutputTypeComboChange();
  // The output chooser: a folder, the joined picture's file or the animation's file, by the
  // join type. Cancel leaves the output box as it is.
  void SaveButtonClick();

  // The general settings of a run. An empty output box runs the chooser first. False when
  // nothing is to start: the output box stayed empty (silently), or a number box does not hold
  // a whole number (the user has been told). "Use Transparency" is on only where it applies.
  bool FillRunSettings(ConversionSettings& settings);
  // A typed output path as a run takes it: surrounding blanks dropped, "~" the home folder.
  static QString ExpandTypedPath(const QString& typed);
  // The values as the stored defaults keep them: the type "" when none is selected, the "Use
  // Transparency" check mark also while it is unusable, and the colour the swatch shows (white
  // while hatched). False, with the user told, when a number box does not hold a whole number.
  bool ReadStoredValues(ConversionSettings& settings);
  // The same without telling anyone: false when a number box does not hold a number.
  bool ReadStoredValuesQuietly(ConversionSettings& settings) const;
  // Puts stored or factory values into the controls; the rules are left to the caller. Indexes
  // outside their group are shown as the nearest item, which is then the value the group holds.
  void ShowValues(const ConversionSettings& settings);

  // The output folders of the last runs, latest first, at most ten; a run's folder (a join's:
  // the folder of its file) goes in front when the run starts.
  QStringList RecentFolders() const { return recent_; }
  void SetRecentFolders(const QStringList& folders);
  QToolButton* RecentButton() const { return recentButton_; }

  int JoinType() const;
  // The join type of the stored defaults: 0 until stored defaults are loaded.
  int StoredJoinType() const { return storedJoinType_; }
  void SetStoredJoinType(int joinType) { storedJoinType_ = joinType; }
  // The current transparency colour (red in the lowest byte), also while the swatch is hatched.
  uint32_t TransColor() const;
  bool IncludeSubfolders() const;

  // Where the template box's example comes from: the window fills the record's files and effect
  // chain and returns the place of the picture to name (the selected one), or -1 for none.
  using ExampleSource = std::function<int(ConversionSettings& settings)>;
  void SetExampleSource(ExampleSource source) { exampleSource_ = std::move(source); }
  // The template box at once: a fault marked in place with its message below; and, once typing
  // pauses, the example name of the selected picture (NameExampleShown tells it).
  void RefreshNameExample();
  QLineEdit* NameTemplateEdit() const;
  QLabel* NameExampleLabel() const { return nameExample_; }

  // The control of a general-settings row by its key.
  const ParamControl& Control(const char* key) const;
  QComboBox* OutputTypeCombo() const;
  QLineEdit* OutputDirectoryEdit() const;
  QToolButton* SaveButton() const { return saveButton_; }
  QButtonGroup* SameFilename() const;
  QButtonGroup* JoinTypeRadio() const;
  NumberBox* ImagesPerRowEdit() const;
  QCheckBox* InlineCheck() const;
  NumberBox* GifTimeEditbox() const;
  NumberBox* GifLoopsEditbox() const;
  QCheckBox* LoopForeverCheck() const;
  QButtonGroup* GIFCompRadio() const;
  QButtonGroup* TifCompRadio() const;
  QCheckBox* IncludeSubfoldersCheck() const;
  QCheckBox* CopyFolderStructureCheck() const;
  NumberBox* QualityEditbox() const;
  QCheckBox* WebpLosslessCheck() const;
  QCheckBox* UseTransCheck() const;
  QPushButton* ColorButton() const;
  ColorSwatch* ColorShape() const;
  QGroupBox* GroupOf(QButtonGroup* group) const;

 signals:
  // Any value shown changed: a list, group, check, colour, number box or text box.
  void ValuesChanged();
  // The text under the template box changed: an example name or a fault.
  void NameExampleShown(const QString& text);

 private:
  // The values the controls show, number boxes aside, for the rules.
  ConversionSettings Shown() const;
  void RememberFolder(const QString& folder);
  void FillRecentMenu();
  // The output box's text for each kind of output: 0 a folder, 1 a joined picture, 2 an
  // animation.
  static int OutputKind(int joinType) { return joinType == 0 ? 0 : joinType == 3 ? 2 : 1; }

  // The example for the values shown, after the template has been checked.
  void ShowNameExample();

  ParamControls controls_;
  ExampleSource exampleSource_;
  QLabel* nameExample_ = nullptr;
  QTimer* exampleTimer_ = nullptr;
  QToolButton* saveButton_;
  QToolButton* recentButton_;
  int storedJoinType_ = 0;
  int shownKind_ = 0;  // the kind of output the box's text is for
  QString kept_[3];    // the texts of the kinds not shown
  QStringList recent_;
};

// The whole number in a number box of the main window; any other text stops the operation
// with "'<text>' is not a valid integer value" in the application's error box. False then.
bool ReadWholeNumberBox(NumberBox* box, int& value);
