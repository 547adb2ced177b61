#include "app/settings_page.h"

#include <QCheckBox>
#include <QVBoxLayout>

SettingsPage::SettingsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SettingsPage"));
  setAccessibleName(tr("Settings"));
  layout_ = new QVBoxLayout(this);
  includeSubfolders_ = new QCheckBox(tr("Include Subfolders (add folder)"), this);
  includeSubfolders_->setObjectName(QStringLiteral("IncludeSubfoldersCheck"));
  includeSubfolders_->setAccessibleName(includeSubfolders_->text());
  includeSubfolders_->setChecked(false);
  layout_->addWidget(includeSubfolders_);
  layout_->addStretch(1);
}

bool SettingsPage::IncludeSubfolders() const { return includeSubfolders_->isChecked(); }
