// The preset chooser of the Settings page: a list of the named presets (the user's and the
// shipped ones), Save As…, Rename and Delete. Choosing a preset puts its values into the page,
// the effect list and the effect dialogs; the list shows "(modified)" after its name while the
// window's settings, as the stored defaults would write them, differ from the preset's.
#pragma once

#include <QComboBox>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

struct SettingsPlaces;
class QPushButton;

// The list re-reads the presets each time it opens, so that presets saved elsewhere (by
// tessaly-batch --save-preset) show up.
class PresetCombo : public QComboBox {
  Q_OBJECT
 public:
  using QComboBox::QComboBox;
  void showPopup() override;

 signals:
  void aboutToShowPopup();
};

class PresetChooser : public QWidget {
  Q_OBJECT
 public:
  explicit PresetChooser(QWidget* parent = nullptr);

  // Where the settings are read from and shown in.
  void SetPlaces(std::function<SettingsPlaces()> places) { places_ = std::move(places); }

  // The name of the preset loaded or saved last ("" for none).
  QString LoadedName() const { return loaded_; }
  bool Modified() const { return modified_; }

  // Loads the preset of that name into the window; false (the user told) when it cannot be read.
  bool Load(const QString& name);
  void SaveAsClick();
  void RenameClick();
  void DeleteClick();
  // Compares the window's settings with the loaded preset's and shows "(modified)".
  void Recheck();

  QComboBox* Combo() const { return combo_; }
  QPushButton* SaveAsButton() const { return saveAs_; }
  QPushButton* RenameButton() const { return rename_; }
  QPushButton* DeleteButton() const { return delete_; }

 private:
  // Fills the list anew and selects the loaded preset.
  void Refill();
  // The window's settings as the stored defaults would write them; false when a number box
  // does not hold a number.
  bool CurrentText(std::string& text) const;
  // Makes `name` the loaded preset with the window's settings as its values.
  void TakeAsLoaded(const QString& name);
  // A name asked in the text dialog and checked; nullopt when cancelled or refused.
  bool AskName(const QString& title, const QString& start, QString& name);
  bool IsShipped(const QString& name) const;
  void Tell(const QString& text, bool error);

  std::function<SettingsPlaces()> places_;
  PresetCombo* combo_;
  QPushButton* saveAs_;
  QPushButton* rename_;
  QPushButton* delete_;
  QString loaded_;
  std::string loadedText_;  // the loaded preset as the window showed it
  bool modified_ = false;
  bool loading_ = false;
};
