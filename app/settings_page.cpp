#include "app/settings_page.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/effect_list_panel.h"
#include "app/output_options_panel.h"
#include "app/preset_chooser.h"

SettingsPage::SettingsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SettingsPage"));
  setAccessibleName(tr("Settings"));
  // The controls scroll when the window is smaller than they need (a large font), so that
  // none of them is ever squeezed or cut.
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("SettingsScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* content = new QWidget(scroll);
  content->setObjectName(QStringLiteral("SettingsContent"));
  output_ = new OutputOptionsPanel(content);
  effects_ = new EffectListPanel(content);
  presets_ = new PresetChooser(content);
  resetDefaults_ = new QPushButton(tr("Reset Defaults"), content);
  resetDefaults_->setObjectName(QStringLiteral("ResetDefaultsButton"));
  resetDefaults_->setAccessibleName(resetDefaults_->text());
  saveDefault_ = new QPushButton(tr("Save Defaults"), content);
  saveDefault_->setObjectName(QStringLiteral("SaveDefaultButton"));
  saveDefault_->setAccessibleName(saveDefault_->text());

  auto* top = new QHBoxLayout;
  top->addWidget(output_, 2);
  top->addWidget(effects_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(presets_);
  buttons->addStretch(1);
  buttons->addWidget(resetDefaults_);
  buttons->addWidget(saveDefault_);
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(top, 1);
  layout->addLayout(buttons);
  scroll->setWidget(content);
  content_ = content;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
}

QSize SettingsPage::sizeHint() const {
  // Room for every control without scrolling.
  return content_->minimumSizeHint();
}

QCheckBox* SettingsPage::IncludeSubfoldersCheck() const {
  return output_->IncludeSubfoldersCheck();
}

bool SettingsPage::IncludeSubfolders() const { return output_->IncludeSubfolders(); }
