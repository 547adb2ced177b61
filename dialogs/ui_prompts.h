// Every message box and common dialog of the desktop program goes through this one seam, so
// that tests answer them with scripted replies while the program uses Qt's own dialogs.
#pragma once

#include <QColor>
#include <QList>
#include <QPair>
#include <QFont>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <optional>

#include "convert/run_host.h"

class QWidget;

// A font as the Add Text dialog holds it: the font's properties and its colour.
struct FontChoice {
  QFont font;
  QColor color;
};

class UiPrompts {
 public:
  enum class Icon { Information, Warning, Error, Question };

  virtual ~UiPrompts() = default;

  // A message box; the button pressed (closing the box counts as the Escape button, Cancel
  // where there is one).
  virtual QMessageBox::StandardButton Message(QWidget* parent, Icon icon, const QString& title,
                                              const QString& text,
                                              QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton) = 0;
  // The same with some buttons worded otherwise (No as "Skip"); the answer is still the
  // standard button pressed. Unless overridden, the words are left to Message, so that a
  // scripted test answers both alike.
  virtual QMessageBox::StandardButton LabelledMessage(
      QWidget* parent, Icon icon, const QString& title, const QString& text,
      QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
      const QList<QPair<QMessageBox::StandardButton, QString>>& /*labels*/) {
    return Message(parent, icon, title, text, buttons, defaultButton);
  }
  // Files chosen in an open-file dialog, in the dialog's order; empty when cancelled.
  // `filters` in Qt's form ("BMP Files (*.bmp);;All Files (*)").
  virtual QStringList OpenFiles(QWidget* parent, const QString& caption, const QString& folder,
                                const QString& filters, const QString& selectedFilter) = 0;
  // A folder chosen in the folder browser; empty when cancelled.
  virtual QString ExistingFolder(QWidget* parent, const QString& title,
                                 const QString& folder) = 0;
  // A file name chosen in a save dialog that asks before overwriting and appends
  // `defaultSuffix` to a name typed without extension; empty when cancelled.
  virtual QString SaveFile(QWidget* parent, const QString& caption, const QString& path,
                           const QString& filters, const QString& defaultSuffix) = 0;
  virtual std::optional<QColor> Color(QWidget* parent, const QColor& initial) = 0;
  virtual std::optional<FontChoice> Font(QWidget* parent, const FontChoice& initial) = 0;
  // Shows a folder in the desktop's file manager; false when nothing could open it.
  virtual bool OpenFolder(const QString& folder) = 0;
  // A desktop notification; nothing where no notification server runs.
  virtual void Notify(const QString& title, const QString& body) = 0;
  // A line of text asked in a small dialog that starts with `text`; nullopt when cancelled.
  virtual std::optional<QString> Text(QWidget* parent, const QString& title,
                                      const QString& label, const QString& text) = 0;
};

// A run's question in a message box: the overwrite question with Yes, Yes to All, Skip (the No
// button), Skip All (No to All) and Cancel; the load-error question with Yes, Skip All Errors
// (Yes to All) and Cancel. Closing the box is Cancel.
Answer AskRunQuestion(QWidget* parent, const Question& question);

// The prompts in use: Qt's dialogs unless a test set others (the caller keeps ownership; null
// goes back to Qt's).
UiPrompts& Prompts();
void SetPrompts(UiPrompts* prompts);

// Qt's own dialogs.
class QtPrompts : public UiPrompts {
 public:
  QMessageBox::StandardButton Message(QWidget* parent, Icon icon, const QString& title,
                                      const QString& text, QMessageBox::StandardButtons buttons,
                                      QMessageBox::StandardButton defaultButton) override;
  QMessageBox::StandardButton LabelledMessage(
      QWidget* parent, Icon icon, const QString& title, const QString& text,
      QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
      const QList<QPair<QMessageBox::StandardButton, QString>>& labels) override;
  QStringList OpenFiles(QWidget* parent, const QString& caption, const QString& folder,
                        const QString& filters, const QString& selectedFilter) override;
  QString ExistingFolder(QWidget* parent, const QString& title, const QString& folder) override;
  QString SaveFile(QWidget* parent, const QString& caption, const QString& path,
                   const QString& filters, const QString& defaultSuffix) override;
  std::optional<QColor> Color(QWidget* parent, const QColor& initial) override;
  std::optional<FontChoice> Font(QWidget* parent, const FontChoice& initial) override;
  bool OpenFolder(const QString& folder) override;
  // Over D-Bus to org.freedesktop.Notifications, without waiting for an answer.
  void Notify(const QString& title, const QString& body) override;
  std::optional<QString> Text(QWidget* parent, const QString& title, const QString& label,
                              const QString& text) override;
};
