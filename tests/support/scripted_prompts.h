// Answers the program's message boxes and common dialogs from a script and records what was
// asked, so that tests run without a person at the screen.
#pragma once

#include <QList>
#include <QPair>
#include <QStringList>
#include <deque>
#include <optional>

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
  struct SaveAsked {
    QString caption;
    QString filters;
    QString defaultSuffix;
  };

  ScriptedPrompts() { SetPrompts(this); }
  ~ScriptedPrompts() override { SetPrompts(nullptr); }

  // Replies in order; a message box without a scripted reply answers its default button.
  std::deque<QMessageBox::StandardButton> replies;
  std::deque<QStringList> files;
  std::deque<QString> folders;
  // Names the save dialog answers, first first; an empty script is Cancel.
  std::deque<QString> saves;

  QList<Asked> messages;
  QList<FolderAsked> folderRequests;
  QList<FilesAsked> fileRequests;
  QList<SaveAsked> saveRequests;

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
  QString SaveFile(QWidget*, const QString& caption, const QString&, const QString& filters,
                   const QString& defaultSuffix) override {
    saveRequests.append({caption, filters, defaultSuffix});
    if (saves.empty()) return {};
    QString chosen = saves.front();
    saves.pop_front();
    return chosen;
  }
  // Colours and fonts the colour and font dialogs answer, first first; nullopt (or an empty
  // script) is Cancel. What they were opened with is recorded.
  std::deque<std::optional<QColor>> colors;
  std::deque<std::optional<FontChoice>> fonts;
  QList<QColor> colorsAsked;
  QList<FontChoice> fontsAsked;

  std::optional<QColor> Color(QWidget*, const QColor& initial) override {
    colorsAsked.append(initial);
    if (colors.empty()) return std::nullopt;
    auto answer = colors.front();
    colors.pop_front();
    return answer;
  }
  std::optional<FontChoice> Font(QWidget*, const FontChoice& initial) override {
    fontsAsked.append(initial);
    if (fonts.empty()) return std::nullopt;
    auto answer = fonts.front();
    fonts.pop_front();
    return answer;
  }
  // Folders shown in the file manager and desktop notifications (title, body), in order.
  QStringList openedFolders;
  QList<QPair<QString, QString>> notifications;
  bool OpenFolder(const QString& folder) override {
    openedFolders.append(folder);
    return true;
  }
  void Notify(const QString& title, const QString& body) override {
    notifications.append({title, body});
  }
  // Texts the text dialog answers, first first; a null QString (or an empty script) is Cancel.
  // What it was asked with (title, starting text) is recorded.
  std::deque<QString> texts;
  QList<QPair<QString, QString>> textsAsked;
  std::optional<QString> Text(QWidget*, const QString& title, const QString&,
                              const QString& text) override {
    textsAsked.append({title, text});
    if (texts.empty() || texts.front().isNull()) {
      if (!texts.empty()) texts.pop_front();
      return std::nullopt;
    }
    std::optional<QString> answer(std::in_place, texts.front());
    texts.pop_front();
    return answer;
  }
  QStringList MessageTexts() const {
    QStringList texts;
    for (const Asked& a : messages) texts << a.text;
    return texts;
  }
};
