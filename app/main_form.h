// The main window: toolbar, menus and shortcuts over one table of actions, the "Files" page
// (file list and preview) and the "Settings" page, and the status bar.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>

class FileList;
class PreviewPane;
class QAction;
class QLabel;
class QSplitter;
class QTabWidget;
class SettingsPage;
class TAboutBox;

class TMainForm : public QMainWindow {
  Q_OBJECT
 public:
  // `programFolder` is where "aff.ini" and the help file are looked up (the running program's
  // folder when empty).
  explicit TMainForm(const QString& programFolder = QString(), QWidget* parent = nullptr);
  ~TMainForm() override;

  // The action of the table with this object name ("AddFilesAction", ...); null for none.
  QAction* Action(const QString& name) const;

  FileList* Files() const { return fileList_; }
  PreviewPane* Preview() const { return preview_; }
  SettingsPage* Settings() const { return settingsPage_; }
  QTabWidget* Pages() const { return pages_; }
  QLabel* ItemsPanel() const { return itemsPanel_; }
  QLabel* ZoomPanel() const { return zoomPanel_; }
  void SetAboutBox(TAboutBox* box) { aboutBox_ = box; }

  // Appends paths as a drop from the file manager does: unchanged, in the given order, a folder
  // as one row.
  void AppendDropped(const QStringList& paths);

  bool FirstActivationDone() const { return activated_; }
  QString HelpFile() const { return helpFile_; }
  int AffiliateId() const { return affiliateId_; }

  // The folder Add Folder chose last, shared by the whole program.
  static QString LastFolder();
  static void SetLastFolder(const QString& folder);

  // Action handlers.
  void AddFilesActionExecute();
  void AddFolderActionExecute();
  void RemoveActionExecute();
  void RemoveAllActionExecute();
  void MoveUpActionExecute();
  void MoveDownActionExecute();
  void SettingsActionExecute();
  void ConvertActionExecute();
  void SettingsUpActionExecute();
  void SettingsDownActionExecute();
  void SetSettingsActionExecute();
  void ZoomInActionExecute();
  void ZoomOutActionExecute();
  void ZoomToFitActionExecute();
  void ExitActionExecute();
  void AboutActionExecute();
  void TutorialActionExecute();
  void QuestionsActionExecute();
  void HelpContentsExecute();
  void UpdateActionExecute();

  void PageControlChange();
  void FileListClick();
  void FileListDblClick();

 protected:
  // The first activation's steps; later activations do nothing.
  void FormActivate();
  // Loads the stored defaults into the window and the effect dialogs.
  virtual void LoadStoredDefaults();

  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Drops from the file manager are taken wherever on the window they land, also on controls
  // that take drops of their own.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildActions();
  void BuildMenusAndToolbar();
  void BuildPages();
  void CountRefresh();
  void AddFolder(const QString& folder, bool subfolders);
  void ShowInPreview();

  QString programFolder_;
  bool activated_ = false;
  QString helpFile_;
  int affiliateId_ = 0;

  QTabWidget* pages_ = nullptr;
  QSplitter* splitter_ = nullptr;
  FileList* fileList_ = nullptr;
  PreviewPane* preview_ = nullptr;
  SettingsPage* settingsPage_ = nullptr;
  QLabel* itemsPanel_ = nullptr;
  QLabel* zoomPanel_ = nullptr;
  TAboutBox* aboutBox_ = nullptr;
};
