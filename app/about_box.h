// The About box: the program's icon, name and version; one "OK" button.
#pragma once

#include <QDialog>

class QLabel;

class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* parent = nullptr);

  QLabel* VersionLabel() const { return version_; }

 private:
  QLabel* version_;
};
