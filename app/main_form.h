// The main window: toolbar, menus and shortcuts over one table of actions, the "Files" page
// (file list and preview) and the "Settings" page, and the status bar.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <memory>

#include "convert/conversion_settings.h"

class EffectDialogs;
class FileList;
class PreviewPane;
class QAction;
class QDialog;
class QActionGroup;
class QMimeData;
class QSettings;
class QLabel;
class QSplitter;
class QTabWidget;
class SettingsPage;
class TAboutBox;
class TConvertForm;
struct SettingsPlaces;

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
  // Widens a dialog whose title would not show whole in its title bar.
  static void FitTitle(QDialog* dialog);
  // The conversion window and the effect dialogs, created once at start-up (the window makes
  // its own when none is given).
  void SetConvertForm(TConvertForm* form) { convertForm_ = form; }
  void SetEffectDialogs(EffectDialogs* dialogs);
  TConvertForm* ConvertForm();
  EffectDialogs* Dialogs();

  // Appends paths as a drop from the file manager does: files unchanged, in the given order;
  // a folder's image files in natural name order (its sub-folders' too with Include
  // Subfolders). Used for drops, pastes and the command line.
  void AppendDropped(const QStringList& paths);
  // What the command line asks for once the stored defaults are loaded: its preset (false when
  // it cannot be read, the user told), then its files and folders as a drop.
  bool OpenFromCommandLine(const QString& preset, const QStringList& paths);
  // The local paths of a drop or of the clipboard: its file URLs, or else the lines of its
  // text that are file URIs or absolute paths that exist.
  static QStringList PathsOf(const QMimeData* mime);

  // Where the window keeps its size, place, splitter, page, sort and file list between starts
  // (null: nowhere, as in tests that do not ask for it). Restore reads it; closing writes it.
  void SetStateStore(QSettings* store);
  void RestoreWindowState();
  void SaveWindowState();

  bool FirstActivationDone() const { return activated_; }
  QString HelpFile() const { return helpFile_; }
  int AffiliateId() const { return affiliateId_; }

  // The folder Add Folder chose last, shared by the whole program.
  static QString LastFolder();
  static void SetLastFolder(const QString& folder);

  // Action handlers.
  void AddFilesActionExecute();
  void AddFolderActionExecute();
  void PasteActionExecute();
  void SelectAllActionExecute();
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
  void ZoomActualActionExecute();
  void ExitActionExecute();
  void AboutActionExecute();
  void TutorialActionExecute();
  void QuestionsActionExecute();
  void HelpContentsExecute();
  void UpdateActionExecute();
  void RemoveMissingActionExecute();
  void DetailsViewActionExecute();
  void GridViewActionExecute();

  void PageControlChange();
  void SaveDefaultButtonClick();
  void ResetDefaultsButtonClick();

  // Fills the record for a run from the Settings page, the effect list and the effect
  // dialogs, and asks "Start Conversion"; false when nothing is to start.
  bool FillConversionSettings(ConversionSettings& settings);
  // The effect chain of the Settings page into the record: the checked rows in their places,
  // with the parameters of their dialogs.
  void FillEffectChain(ConversionSettings& settings);
  // Asks the preview for After of the file it shows at the window's current settings (or
  // forgets After when there is none to compute).
  void RefreshAfter();
  // The run's record as the window holds it now, for After: no question asked, no chooser
  // opened; false when a number box holds no number or no output place is given (`why`).
  bool PreviewSettings(ConversionSettings& settings, QString& why);
  // The address a web action opens: the product site's https address and the page's part.
  static QString WebAddress(const QString& page);
  void FileListClick();
  void FileListDblClick();

 protected:
  // The first activation's steps; later activations do nothing.
  void FormActivate();
  // Loads the stored defaults into the window and the effect dialogs.
  virtual void LoadStoredDefaults();

  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Drops from the file manager are taken wherever on the window they land, also on controls
  // that take drops of their own.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildActions();
  void BuildMenusAndToolbar();
  void BuildPages();
  void CountRefresh();
  void ShowCount(int count);
  void SetPanelText(QLabel* panel, const QString& text);
  void ShowSort();
  // Sets the Tab order of a page's controls to their visual order; the first enabled one.
  QWidget* OrderTabs(QWidget* page);
  void AddFolder(const QString& folder, bool subfolders);
  void AppendScanned(const QStringList& paths, bool subfolders);
  void ShowInPreview();
  SettingsPlaces Places();
  void FitSettingsPage();
  void OpenWebPage(const QString& page);

  QString programFolder_;
  bool activated_ = false;
  bool fitted_ = false;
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
  TConvertForm* convertForm_ = nullptr;
  EffectDialogs* dialogs_ = nullptr;
  QActionGroup* sortGroup_ = nullptr;
  QSettings* store_ = nullptr;
  std::unique_ptr<EffectDialogs> ownDialogs_;
};
