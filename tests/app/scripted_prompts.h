// Answers the program's message boxes and common dialogs from a script and records what was
// asked, so that tests run without a person at the screen.
#pragma once

#include <QList>
#include <QStringList>
#include <deque>

#include "dialogs/ui_prompts.h"

class ScriptedPrompts : public UiPrompts {
 public:
  struct Asked {
    Icon icon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
  };
  struct FolderAsked {
    QString title;
    QString folder;
  };
  struct FilesAsked {
    QString filters;
    QString selectedFilter;
  };

  ScriptedPrompts() { SetPrompts(this); }
  ~ScriptedPrompts() override { SetPrompts(nullptr); }

  // Replies in order; a message box without a scripted reply answers its default button.
  std::deque<QMessageBox::StandardButton> replies;
  std::deque<QStringList> files;
  std::deque<QString> folders;

  QList<Asked> messages;
  QList<FolderAsked> folderRequests;
  QList<FilesAsked> fileRequests;

  QMessageBox::StandardButton Message(QWidget*, Icon icon, const QString& title,
                                      const QString& text, QMessageBox::StandardButtons buttons,
                                      QMessageBox::StandardButton defaultButton) override {
    messages.append({icon, title, text, buttons});
    if (replies.empty()) return defaultButton;
    auto reply = replies.front();
    replies.pop_front();
    return reply;
  }
  QStringList OpenFiles(QWidget*, const QString&, const QString&, const QString& filters,
                        const QString& selectedFilter) override {
    fileRequests.append({filters, selectedFilter});
    if (files.empty()) return {};
    QStringList chosen = files.front();
    files.pop_front();
    return chosen;
  }
  QString ExistingFolder(QWidget*, const QString& title, const QString& folder) override {
    folderRequests.append({title, folder});
    if (folders.empty()) return {};
    QString chosen = folders.front();
    folders.pop_front();
    return chosen;
  }
  QString SaveFile(QWidget*, const QString&, const QString&, const QString&,
                   const QString&) override {
    return {};
  }
  std::optional<QColor> Color(QWidget*, const QColor&) override { return std::nullopt; }
  std::optional<FontChoice> Font(QWidget*, const FontChoice&) override { return std::nullopt; }
  QStringList MessageTexts() const {
    QStringList texts;
    for (const Asked& a : messages) texts << a.text;
    return texts;
  }
};
