// The "Settings" page: the output options, the effect list and the defaults buttons. For now it
// holds the folder option that Add Folder reads.
#pragma once

#include <QWidget>

class QCheckBox;
class QVBoxLayout;

class SettingsPage : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsPage(QWidget* parent = nullptr);

  // "Include Subfolders (add folder)": Add Folder also takes every sub-folder.
  QCheckBox* IncludeSubfoldersCheck() const { return includeSubfolders_; }
  bool IncludeSubfolders() const;

 protected:
  QVBoxLayout* layout_;

 private:
  QCheckBox* includeSubfolders_;
};
