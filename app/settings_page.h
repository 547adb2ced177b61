// The "Settings" page: the output options, the effect list, the preset chooser and the two
// defaults buttons.
#pragma once

#include <QWidget>

class EffectListPanel;
class OutputOptionsPanel;
class PresetChooser;
class QCheckBox;
class QPushButton;

class SettingsPage : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsPage(QWidget* parent = nullptr);

  OutputOptionsPanel* Output() const { return output_; }
  EffectListPanel* Effects() const { return effects_; }
  PresetChooser* Presets() const { return presets_; }
  QPushButton* ResetDefaultsButton() const { return resetDefaults_; }
  QPushButton* SaveDefaultButton() const { return saveDefault_; }

  // "Include Subfolders (add folder)": Add Folder also takes every sub-folder.
  QCheckBox* IncludeSubfoldersCheck() const;
  bool IncludeSubfolders() const;

  // The size that shows every control without scrolling.
  QSize sizeHint() const override;

 private:
  QWidget* content_;
  OutputOptionsPanel* output_;
  EffectListPanel* effects_;
  PresetChooser* presets_;
  QPushButton* resetDefaults_;
  QPushButton* saveDefault_;
};
