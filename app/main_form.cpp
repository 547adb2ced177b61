#include "app/main_form.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QSettings>
#include <QDesktopServices>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QSpacerItem>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStyle>
#include <QGroupBox>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <cstdio>
#include <cstring>
#include <cstdlib>

#include "app/about_box.h"
#include "app/add_files_filter.h"
#include "app/application.h"
#include "app/convert_form.h"
#include "app/defaults_actions.h"
#include "app/effect_list_panel.h"
#include "app/output_options_panel.h"
#include "app/preset_chooser.h"
#include "app/file_list.h"
#include "app/name_order.h"
#include "app/preview_pane.h"
#include "convert/output_rules.h"
#include "app/program_files.h"
#include "app/settings_page.h"
#include "convert/input_scan.h"
#include "dialogs/effect_dialogs.h"
#include "dialogs/ui_prompts.h"
#include <QListWidget>
#include <QPushButton>
#include <stdexcept>

namespace {

// A slot that runs one of the window's handlers through the application's guard.
auto Guarded(TMainForm* form, void (TMainForm::*handler)()) {
  return [form, handler] {
    TessalyApplication::RunHandler([form, handler] { (form->*handler)(); });
  };
}

// Where an action's keys work: anywhere in the window, or on the Files page only (keys a text
// box or a check box on the Settings page means otherwise, and that would act on a list the
// user does not see).
// The effect list's actions get their keys from the list (EffectListPanel::UseActions).
enum class KeyScope { Window, FilesPage, EffectList };

// One row per action: the toolbar, the menus and the shortcuts all show these. The keys are the
// desktop's standard sequence where there is one (`standard`, QKeySequence::UnknownKey for
// none), then the `keys` given ("|" between them; "" for none).
struct ActionRow {
  const char* name;
  const char* caption;
  QKeySequence::StandardKey standard;
  const char* keys;
  KeyScope scope;
  const char* hint;      // "" for none
  void (TMainForm::*handler)();
  const char* themeIcon;  // "" for no picture
  const char* picture;
  bool checkable;
  bool enabled;
};

using SK = QKeySequence::StandardKey;
constexpr SK kNoStandard = QKeySequence::UnknownKey;
constexpr KeyScope kWindow = KeyScope::Window;
constexpr KeyScope kFiles = KeyScope::FilesPage;
constexpr KeyScope kEffects = KeyScope::EffectList;

const ActionRow kActions[] = {
    {"AddFilesAction", QT_TRANSLATE_NOOP("TMainForm", "&Add Files"), SK::Open, "", kWindow,
     QT_TRANSLATE_NOOP("TMainForm", "Add files"), &TMainForm::AddFilesActionExecute, "list-add",
     "add-files", false, true},
    {"AddFolderAction", QT_TRANSLATE_NOOP("TMainForm", "Add &Folder"), kNoStandard, "Ctrl+Shift+O",
     kWindow, QT_TRANSLATE_NOOP("TMainForm", "Add the contents of a folder and/or subfolders"),
     &TMainForm::AddFolderActionExecute, "folder-new", "add-folder", false, true},
    {"PasteAction", QT_TRANSLATE_NOOP("TMainForm", "&Paste Files"), SK::Paste, "", kWindow,
     QT_TRANSLATE_NOOP("TMainForm", "Add the files and folders on the clipboard"),
     &TMainForm::PasteActionExecute, "edit-paste", "", false, true},
    {"RemoveAction", QT_TRANSLATE_NOOP("TMainForm", "&Remove"), SK::Delete, "Backspace", kFiles,
     QT_TRANSLATE_NOOP("TMainForm", "Remove selected items"), &TMainForm::RemoveActionExecute,
     "list-remove", "remove", false, true},
    {"RemoveAllAction", QT_TRANSLATE_NOOP("TMainForm", "R&emove All"), kNoStandard, "Shift+Del",
     kFiles, QT_TRANSLATE_NOOP("TMainForm", "Remove all items"), &TMainForm::RemoveAllActionExecute,
     "edit-clear", "remove-all", false, true},
    {"SelectAllAction", QT_TRANSLATE_NOOP("TMainForm", "Select &All"), SK::SelectAll, "", kWindow,
     QT_TRANSLATE_NOOP("TMainForm", "Select every file"), &TMainForm::SelectAllActionExecute,
     "edit-select-all", "", false, true},
    {"MoveUpAction", QT_TRANSLATE_NOOP("TMainForm", "Move &Up"), kNoStandard, "Alt+Up", kFiles,
     QT_TRANSLATE_NOOP("TMainForm", "Move selected items up one position"),
     &TMainForm::MoveUpActionExecute, "go-up", "move-up", false, true},
    {"MoveDownAction", QT_TRANSLATE_NOOP("TMainForm", "Move &Down"), kNoStandard, "Alt+Down",
     kFiles, QT_TRANSLATE_NOOP("TMainForm", "Move selected items down one position"),
     &TMainForm::MoveDownActionExecute, "go-down", "move-down", false, true},
    {"SettingsAction", QT_TRANSLATE_NOOP("TMainForm", "&Settings"), kNoStandard, "F4|Ctrl+Tab",
     kWindow, QT_TRANSLATE_NOOP("TMainForm", "View Settings"), &TMainForm::SettingsActionExecute,
     "preferences-system", "settings", true, true},
    {"PreviewAction", QT_TRANSLATE_NOOP("TMainForm", "&Preview"), kNoStandard, "Ctrl+Shift+P",
     kWindow, QT_TRANSLATE_NOOP("TMainForm", "Display picture when mouse is clicked"), nullptr,
     "image-x-generic", "preview", true, true},
    {"ConvertAction", QT_TRANSLATE_NOOP("TMainForm", "&Convert"), kNoStandard, "Ctrl+Return",
     kWindow, QT_TRANSLATE_NOOP("TMainForm", "Start the conversion"),
     &TMainForm::ConvertActionExecute, "media-playback-start", "convert", false, true},
    {"SettingsUpAction", QT_TRANSLATE_NOOP("TMainForm", "Move Up"), kNoStandard, "", kEffects,
     QT_TRANSLATE_NOOP("TMainForm", "Move selected effect up one position"),
     &TMainForm::SettingsUpActionExecute, "go-up", "move-up", false, true},
    {"SettingsDownAction", QT_TRANSLATE_NOOP("TMainForm", "Move Down"), kNoStandard, "", kEffects,
     QT_TRANSLATE_NOOP("TMainForm", "Move selected effect down one position"),
     &TMainForm::SettingsDownActionExecute, "go-down", "move-down", false, true},
    {"SetSettingsAction", QT_TRANSLATE_NOOP("TMainForm", "Item Settings"), kNoStandard, "",
     kEffects, QT_TRANSLATE_NOOP("TMainForm", "Edit effects settings"),
     &TMainForm::SetSettingsActionExecute, "document-properties", "settings", false, false},
    {"ZoomInAction", QT_TRANSLATE_NOOP("TMainForm", "Zoom &In"), SK::ZoomIn, "Ctrl+=", kWindow,
     QT_TRANSLATE_NOOP("TMainForm", "Zoom In"), &TMainForm::ZoomInActionExecute, "zoom-in",
     "zoom-in", false, true},
    {"ZoomOutAction", QT_TRANSLATE_NOOP("TMainForm", "Zoom &Out"), SK::ZoomOut, "", kWindow,
     QT_TRANSLATE_NOOP("TMainForm", "Zoom Out"), &TMainForm::ZoomOutActionExecute, "zoom-out",
     "zoom-out", false, true},
    {"ZoomToFitAction", QT_TRANSLATE_NOOP("TMainForm", "Zoom To &Fit"), kNoStandard, "Ctrl+9",
     kWindow, QT_TRANSLATE_NOOP("TMainForm", "Zoom To Fit"), &TMainForm::ZoomToFitActionExecute,
     "zoom-fit-best", "zoom-fit", false, true},
    {"ZoomActualAction", QT_TRANSLATE_NOOP("TMainForm", "&Actual Size"), kNoStandard, "Ctrl+0",
     kWindow, QT_TRANSLATE_NOOP("TMainForm", "Zoom to 100 %"), &TMainForm::ZoomActualActionExecute,
     "zoom-original", "", false, true},
    {"StartEmptyAction", QT_TRANSLATE_NOOP("TMainForm", "Start With an &Empty List"), kNoStandard,
     "", kWindow,
     QT_TRANSLATE_NOOP("TMainForm", "Do not bring back the file list at the next start"), nullptr,
     "", "", true, true},
    {"ExitAction", QT_TRANSLATE_NOOP("TMainForm", "&Quit"), SK::Quit, "", kWindow,
     QT_TRANSLATE_NOOP("TMainForm", "Quit; the file list comes back next time"),
     &TMainForm::ExitActionExecute, "application-exit", "", false, true},
    {"AboutAction", QT_TRANSLATE_NOOP("TMainForm", "About"), kNoStandard, "", kWindow, "",
     &TMainForm::AboutActionExecute, "", "", false, true},
    {"TutorialAction", QT_TRANSLATE_NOOP("TMainForm", "Tutorials"), kNoStandard, "", kWindow, "",
     &TMainForm::TutorialActionExecute, "", "", false, true},
    {"QuestionsAction", QT_TRANSLATE_NOOP("TMainForm", "Questions"), kNoStandard, "", kWindow, "",
     &TMainForm::QuestionsActionExecute, "", "", false, true},
    {"HelpContents", QT_TRANSLATE_NOOP("TMainForm", "&Contents"), SK::HelpContents, "", kWindow,
     QT_TRANSLATE_NOOP("TMainForm", "Help Contents"), &TMainForm::HelpContentsExecute,
     "help-contents", "help-contents", false, true},
    {"UpdateAction", QT_TRANSLATE_NOOP("TMainForm", "Check for updates"), kNoStandard, "", kWindow,
     "", &TMainForm::UpdateActionExecute, "", "", false, true},
    {"DetailsViewAction", QT_TRANSLATE_NOOP("TMainForm", "&Details"), kNoStandard, "Ctrl+1",
     kWindow,
     QT_TRANSLATE_NOOP(
         "TMainForm",
         "Show the list as details: thumbnail, name, folder, dimensions, type, size and date"),
     &TMainForm::DetailsViewActionExecute, "view-list-details", "view-details", true, true},
    {"GridViewAction", QT_TRANSLATE_NOOP("TMainForm", "&Thumbnails"), kNoStandard, "Ctrl+2",
     kWindow, QT_TRANSLATE_NOOP("TMainForm", "Show the list as a grid of thumbnails"),
     &TMainForm::GridViewActionExecute, "view-list-icons", "view-grid", true, true},
    {"RemoveMissingAction", QT_TRANSLATE_NOOP("TMainForm", "Remove Missing and Unreadable"),
     kNoStandard, "", kWindow,
     QT_TRANSLATE_NOOP("TMainForm", "Remove the files that are gone or cannot be read as pictures"),
     &TMainForm::RemoveMissingActionExecute, "", "", false, true},
};

// The keys of a row: the platform's standard ones (the common desktop ones where the platform
// names none, as on a bare display server), then the row's own.
QList<QKeySequence> KeysOf(const ActionRow& row) {
  QList<QKeySequence> keys;
  if (row.standard != kNoStandard) {
    keys = QKeySequence::keyBindings(row.standard);
    if (keys.isEmpty()) {
      struct Fallback {
        SK standard;
        const char* key;
      };
      static const Fallback kFallbacks[] = {
          {SK::Open, "Ctrl+O"},          {SK::Paste, "Ctrl+V"},   {SK::Delete, "Del"},
          {SK::SelectAll, "Ctrl+A"},     {SK::ZoomIn, "Ctrl++"},  {SK::ZoomOut, "Ctrl+-"},
          {SK::Quit, "Ctrl+Q"},          {SK::HelpContents, "F1"},
      };
      for (const Fallback& f : kFallbacks)
        if (f.standard == row.standard) keys << QKeySequence(QLatin1String(f.key));
    }
  }
  for (const QString& key : QString::fromLatin1(row.keys).split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
    QKeySequence sequence(key, QKeySequence::PortableText);
    if (!keys.contains(sequence)) keys << sequence;
  }
  return keys;
}

// The entries of each menu and of the toolbar; "-" is a separator, ">Sort" the sort menu.
const char* const kFileMenu[] = {"AddFilesAction", "AddFolderAction", "PasteAction", "-",
                                 "RemoveAction", "RemoveAllAction", "RemoveMissingAction", "-",
                                 "StartEmptyAction", "-", "ExitAction"};
const char* const kEditMenu[] = {"SelectAllAction", "-", "SettingsAction", "-", "MoveUpAction",
                                 "MoveDownAction", ">Sort", ">Effect", "-", "ConvertAction"};
const char* const kViewMenu[] = {"DetailsViewAction", "GridViewAction", "-", "PreviewAction",
                                 "-", "ZoomInAction", "ZoomOutAction", "ZoomActualAction",
                                 "ZoomToFitAction"};
const char* const kHelpMenu[] = {"HelpContents", "TutorialAction", "QuestionsAction", "-",
                                 "UpdateAction", "AboutAction"};
const char* const kToolbar[] = {"AddFilesAction", "AddFolderAction", "RemoveAction",
                                "RemoveAllAction", "-", "MoveUpAction", "MoveDownAction", "-",
                                "SettingsAction", "PreviewAction", "-", "DetailsViewAction",
                                "GridViewAction", "-", "ZoomInAction",
                                "ZoomOutAction", "ZoomToFitAction", "-", "ConvertAction", "-",
                                "HelpContents"};

// The sort menu's entries, in FileList::SortKey order.
const char* const kSortCaptions[FileList::kSortKeyCount] = {
    "As &Added", "By &Name", "By &Folder", "By &Type", "By &Size", "By &Date", "By D&imensions"};

QString PlainCaption(const QString& caption) {
  QString plain = caption;
  return plain.remove(QLatin1Char('&'));
}

QString g_lastFolder;

}  // namespace

QString TMainForm::LastFolder() { return g_lastFolder; }
void TMainForm::SetLastFolder(const QString& folder) { g_lastFolder = folder; }

TMainForm::TMainForm(const QString& programFolder, QWidget* parent)
    : QMainWindow(parent),
      programFolder_(programFolder.isEmpty() ? ProgramFolderPath() : programFolder) {
  if (!programFolder_.endsWith(QLatin1Char('/'))) programFolder_ += QLatin1Char('/');
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(tr("Quillmark Tessaly"));
  setAccessibleName(windowTitle());
  setWindowIcon(ProgramIcon());
  setMinimumSize(575, 480);

  BuildActions();
  BuildPages();
  BuildMenusAndToolbar();
  CountRefresh();

  resize(575, 482);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area = screen->availableGeometry();
    // A small screen (or a large scale factor) gets a window that fits on it all the same: the
    // Settings page scrolls.
    setMinimumSize(minimumSize().boundedTo(area.size()));
    resize(size().boundedTo(area.size()));
    move(area.center() - QPoint(width() / 2, height() / 2));
  }

  setAcceptDrops(true);
  qApp->installEventFilter(this);
}

TMainForm::~TMainForm() { qApp->removeEventFilter(this); }

QAction* TMainForm::Action(const QString& name) const {
  return findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
}

void TMainForm::BuildActions() {
  for (const ActionRow& row : kActions) {
    auto* action = new QAction(tr(row.caption), this);
    action->setObjectName(QLatin1String(row.name));
    action->setShortcuts(KeysOf(row));
    if (*row.hint) {
      action->setToolTip(tr(row.hint));
      action->setStatusTip(tr(row.hint));
    } else {
      action->setToolTip(PlainCaption(action->text()));
    }
    if (*row.themeIcon) action->setIcon(ToolbarIcon(row.themeIcon, row.picture));
    action->setCheckable(row.checkable);
    action->setEnabled(row.enabled);
    if (row.handler != nullptr) {
      connect(action, &QAction::triggered, this, Guarded(this, row.handler));
    }
    if (row.scope == KeyScope::Window) {
      addAction(action);  // the shortcuts work wherever the focus is in the window
    } else {
      // Added to the Files page by BuildPages, or to the effect list by its panel: the keys
      // work while the focus is there.
      action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
  }
  Action(QStringLiteral("PreviewAction"))->setChecked(true);
  // The list's two views: one of them is checked.
  auto* views = new QActionGroup(this);
  views->addAction(Action(QStringLiteral("DetailsViewAction")));
  views->addAction(Action(QStringLiteral("GridViewAction")));
  Action(QStringLiteral("DetailsViewAction"))->setChecked(true);

  // The sort menu: one choice of the list's order, and the direction.
  sortGroup_ = new QActionGroup(this);
  for (int k = 0; k < FileList::kSortKeyCount; ++k) {
    auto* action = new QAction(tr(kSortCaptions[k]), this);
    QString word = FileList::SortKeyWord(FileList::SortKey(k));
    word[0] = word[0].toUpper();
    action->setObjectName(QStringLiteral("Sort%1Action").arg(word));
    action->setCheckable(true);
    action->setData(k);
    action->setChecked(k == 0);
    sortGroup_->addAction(action);
    connect(action, &QAction::triggered, this, [this, k] {
      TessalyApplication::RunHandler([this, k] {
        fileList_->SortBy(FileList::SortKey(k),
                          Action(QStringLiteral("SortDescendingAction"))->isChecked());
      });
    });
  }
  auto* descending = new QAction(tr("&Descending"), this);
  descending->setObjectName(QStringLiteral("SortDescendingAction"));
  descending->setCheckable(true);
  connect(descending, &QAction::triggered, this, [this](bool on) {
    TessalyApplication::RunHandler([this, on] { fileList_->SortBy(fileList_->Sort(), on); });
  });
}

void TMainForm::ShowSort() {
  const int key = int(fileList_->Sort());
  for (QAction* action : sortGroup_->actions()) action->setChecked(action->data().toInt() == key);
  Action(QStringLiteral("SortDescendingAction"))->setChecked(fileList_->Descending());
}

void TMainForm::BuildMenusAndToolbar() {
  auto fill = [this](auto& names, auto add, auto separate) {
    for (const char* name : names) {
      if (name[0] == '-')
        separate();
      else
        add(Action(QLatin1String(name)));
    }
  };
  struct MenuRow {
    const char* name;
    const char* caption;
    const char* const* entries;
    size_t count;
  };
  const MenuRow menus[] = {
      {"FileMenu", QT_TRANSLATE_NOOP("TMainForm", "&File"), kFileMenu, std::size(kFileMenu)},
      {"EditMenu", QT_TRANSLATE_NOOP("TMainForm", "&Edit"), kEditMenu, std::size(kEditMenu)},
      {"ViewMenu", QT_TRANSLATE_NOOP("TMainForm", "&View"), kViewMenu, std::size(kViewMenu)},
      {"HelpMenu", QT_TRANSLATE_NOOP("TMainForm", "&Help"), kHelpMenu, std::size(kHelpMenu)},
  };
  menuBar()->setObjectName(QStringLiteral("MainMenu"));
  for (const MenuRow& m : menus) {
    QMenu* menu = menuBar()->addMenu(tr(m.caption));
    menu->setObjectName(QLatin1String(m.name));
    menu->setAccessibleName(PlainCaption(menu->title()));
    for (const char* const* entry = m.entries; entry != m.entries + m.count; ++entry) {
      if (**entry == '-') {
        menu->addSeparator();
      } else if (std::strcmp(*entry, ">Effect") == 0) {
        // The effect list's actions, so that they are reachable from the menus too.
        QMenu* effect = menu->addMenu(tr("Selected E&ffect"));
        effect->setObjectName(QStringLiteral("EffectMenu"));
        effect->setAccessibleName(PlainCaption(effect->title()));
        for (const char* name : {"SetSettingsAction", "SettingsUpAction", "SettingsDownAction"})
          effect->addAction(Action(QLatin1String(name)));
      } else if (**entry == '>') {
        QMenu* sort = menu->addMenu(tr("S&ort List"));
        sort->setObjectName(QStringLiteral("SortMenu"));
        sort->setAccessibleName(PlainCaption(sort->title()));
        sort->addActions(sortGroup_->actions());
        sort->addSeparator();
        sort->addAction(Action(QStringLiteral("SortDescendingAction")));
      } else {
        menu->addAction(Action(QLatin1String(*entry)));
      }
    }
  }

  QToolBar* bar = addToolBar(tr("Toolbar"));
  bar->setObjectName(QStringLiteral("ToolBar"));
  bar->setAccessibleName(tr("Toolbar"));
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setIconSize(QSize(24, 24));
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  bar->setContextMenuPolicy(Qt::PreventContextMenu);
  fill(kToolbar,
       [bar](QAction* a) {
         bar->addAction(a);
         QWidget* button = bar->widgetForAction(a);
         button->setObjectName(a->objectName().replace(QLatin1String("Action"), QString()) +
                               QStringLiteral("Button"));
         button->setAccessibleName(PlainCaption(a->text()));
       },
       [bar] { bar->addSeparator(); });
}

void TMainForm::BuildPages() {
  pages_ = new QTabWidget(this);
  pages_->setObjectName(QStringLiteral("PageControl"));
  pages_->setAccessibleName(tr("Pages"));

  auto* filesPage = new QWidget;
  filesPage->setObjectName(QStringLiteral("FilesPage"));
  filesPage->setAccessibleName(tr("Files"));
  splitter_ = new QSplitter(Qt::Horizontal, filesPage);
  splitter_->setObjectName(QStringLiteral("Splitter"));
  splitter_->setAccessibleName(tr("Splitter"));
  splitter_->setChildrenCollapsible(false);
  fileList_ = new FileList(splitter_);
  preview_ = new PreviewPane(splitter_);
  splitter_->addWidget(fileList_);
  splitter_->addWidget(preview_);
  splitter_->setStretchFactor(0, 0);
  splitter_->setStretchFactor(1, 1);
  splitter_->setSizes({225, 350});
  auto* filesLayout = new QHBoxLayout(filesPage);
  filesLayout->setContentsMargins(2, 2, 2, 2);
  filesLayout->addWidget(splitter_);
  for (const ActionRow& row : kActions)
    if (row.scope == KeyScope::FilesPage) filesPage->addAction(Action(QLatin1String(row.name)));
  connect(fileList_, &FileList::sortChanged, this, [this] { ShowSort(); });
  connect(fileList_, &FileList::modeChanged, this, [this] {
    const bool grid = fileList_->CurrentMode() == FileList::Mode::Grid;
    Action(QLatin1String(grid ? "GridViewAction" : "DetailsViewAction"))->setChecked(true);
  });
  connect(fileList_, &FileList::shownChanged, this, [this] { CountRefresh(); });

  settingsPage_ = new SettingsPage;
  // The scroll area is no stop of its own for Tab: the controls inside it are (and a control
  // that takes the focus is scrolled into view).
  if (auto* scroll = settingsPage_->findChild<QScrollArea*>(QStringLiteral("SettingsScroll")))
    scroll->setFocusPolicy(Qt::NoFocus);
  // The effect list's toolbar shows the window's own actions.
  settingsPage_->Effects()->UseActions(Action(QStringLiteral("SettingsUpAction")),
                                       Action(QStringLiteral("SettingsDownAction")),
                                       Action(QStringLiteral("SetSettingsAction")));
  connect(settingsPage_->SaveDefaultButton(), &QPushButton::clicked, this,
          Guarded(this, &TMainForm::SaveDefaultButtonClick));
  // The preset chooser reads and shows the window's settings, and looks again whenever the
  // page, the effect list or an effect dialog changes them.
  PresetChooser* presets = settingsPage_->Presets();
  presets->SetPlaces([this] { return Places(); });
  connect(settingsPage_->Output(), &OutputOptionsPanel::ValuesChanged, presets,
          &PresetChooser::Recheck);
  QAbstractItemModel* rows = settingsPage_->Effects()->EffectList()->model();
  connect(rows, &QAbstractItemModel::dataChanged, presets, &PresetChooser::Recheck);
  connect(rows, &QAbstractItemModel::rowsMoved, presets, &PresetChooser::Recheck);
  connect(rows, &QAbstractItemModel::rowsInserted, presets, &PresetChooser::Recheck);
  connect(rows, &QAbstractItemModel::rowsRemoved, presets, &PresetChooser::Recheck);
  // The name template's example is of the selected picture (else the first), numbered at its
  // place among the pictures a run converts, after the effect chain.
  settingsPage_->Output()->SetExampleSource([this](ConversionSettings& s) {
    FillEffectChain(s);
    const QStringList paths = fileList_->ShownPaths();
    for (const QString& path : paths) s.Files.push_back(QFile::encodeName(path).toStdString());
    const QString selected = fileList_->FirstSelectedPath();
    return paths.isEmpty() ? -1 : selected.isEmpty() ? 0 : int(paths.indexOf(selected));
  });
  // It follows the changes After follows (RefreshAfter) and the selection (FileListClick).
  // After follows every change of a setting, an effect or the list (the names depend on it).
  auto after = [this] { RefreshAfter(); };
  connect(settingsPage_->Output(), &OutputOptionsPanel::ValuesChanged, this, after);
  connect(rows, &QAbstractItemModel::dataChanged, this, after);
  connect(rows, &QAbstractItemModel::rowsMoved, this, after);
  connect(rows, &QAbstractItemModel::rowsInserted, this, after);
  connect(rows, &QAbstractItemModel::rowsRemoved, this, after);
  connect(settingsPage_->ResetDefaultsButton(), &QPushButton::clicked, this,
          Guarded(this, &TMainForm::ResetDefaultsButtonClick));
  pages_->addTab(filesPage, tr("Files"));
  pages_->addTab(settingsPage_, tr("Settings"));
  pages_->setCurrentIndex(0);
  setCentralWidget(pages_);
  connect(pages_, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });

  itemsPanel_ = new QLabel;
  itemsPanel_->setObjectName(QStringLiteral("ItemsPanel"));
  itemsPanel_->setFixedWidth(100);
  zoomPanel_ = new QLabel;
  zoomPanel_->setObjectName(QStringLiteral("ZoomPanel"));
  zoomPanel_->setFixedWidth(300);
  SetPanelText(zoomPanel_, QString());
  statusBar()->setObjectName(QStringLiteral("StatusBar"));
  statusBar()->setSizeGripEnabled(true);
  statusBar()->addWidget(itemsPanel_);
  statusBar()->addWidget(zoomPanel_);

  connect(fileList_, &FileList::itemSelectionChanged, this,
          Guarded(this, &TMainForm::FileListClick));
  connect(fileList_, &FileList::itemDoubleClicked, this,
          Guarded(this, &TMainForm::FileListDblClick));
  QAbstractItemModel* listed = fileList_->model();
  connect(listed, &QAbstractItemModel::rowsMoved, this, [this] { RefreshAfter(); });
  // A sort or a move by Move Up, Move Down or a drag reorders the rows in one step.
  connect(listed, &QAbstractItemModel::layoutChanged, this, [this] { RefreshAfter(); });
  connect(listed, &QAbstractItemModel::rowsRemoved, this, [this] { RefreshAfter(); });
  connect(listed, &QAbstractItemModel::rowsInserted, this, [this] { RefreshAfter(); });
  connect(preview_, &PreviewPane::loadFinished, this, [this] { RefreshAfter(); });
  connect(preview_, &PreviewPane::zoomTextChanged, zoomPanel_,
          [this](const QString& text) { SetPanelText(zoomPanel_, text); });
  // Zoom In and Zoom Out are offered while the ladder has a step left that way.
  auto zoomSteps = [this] {
    Action(QStringLiteral("ZoomInAction"))->setEnabled(preview_->CanZoomIn());
    Action(QStringLiteral("ZoomOutAction"))->setEnabled(preview_->CanZoomOut());
  };
  connect(preview_, &PreviewPane::zoomChanged, this, zoomSteps);
  zoomSteps();
}

// ---- start-up, pages, exit, About

void TMainForm::FitSettingsPage() {
  // 575 x 482 at least, and as much more as the Settings page needs to show all its controls
  // with the desktop's font (within the screen); the page scrolls where it still does not fit.
  fitted_ = true;
  const QSize missing =
      (settingsPage_->sizeHint() - pages_->currentWidget()->size()).expandedTo(QSize(0, 0));
  if (missing.isNull()) return;
  QSize wanted = size() + missing;
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // The screen's area in the desktop's scaled pixels: at a scale factor of 2 it is half as
    // large. Nine tenths of it where the page fits that way, else all of it; where even that
    // is too low the page scrolls, so the window is widened by the scroll bar.
    QRect area = screen->availableGeometry();
    const QSize roomy = area.size() * 9 / 10;
    QSize fitted = wanted.boundedTo(roomy);
    if (fitted != wanted) fitted = wanted.boundedTo(area.size());
    if (fitted.height() < wanted.height())
      fitted.setWidth(std::min(area.width(),
                               fitted.width() + style()->pixelMetric(QStyle::PM_ScrollBarExtent)));
    wanted = fitted.expandedTo(minimumSize());
    resize(wanted);
    move(area.center() - QPoint(width() / 2, height() / 2));
  } else {
    resize(wanted);
  }
}

void TMainForm::showEvent(QShowEvent* event) {
  if (!fitted_) FitSettingsPage();
  QMainWindow::showEvent(event);
  if (!activated_) QTimer::singleShot(0, this, Guarded(this, &TMainForm::FormActivate));
}

void TMainForm::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !activated_)
    QTimer::singleShot(0, this, Guarded(this, &TMainForm::FormActivate));
}

void TMainForm::FormActivate() {
  if (activated_) return;
  // Marked first, so that these steps never run again, also when one of them fails.
  activated_ = true;
  helpFile_ = BesideProgram(programFolder_, QStringLiteral("help/tessaly.html"));
  LoadStoredDefaults();
  affiliateId_ = ReadAffiliateId(programFolder_);
}

void TMainForm::FitTitle(QDialog* dialog) {
  // The title bar shows the whole title: the desktop's bar font is about the bold window font,
  // and the bar keeps room for an icon and three buttons.
  QFont bold = dialog->font();
  bold.setBold(true);
  const int need = QFontMetrics(bold).horizontalAdvance(dialog->windowTitle()) + 4 * 32;
  if (dialog->minimumWidth() >= need) return;
  // A layout that fixes the dialog's size to its contents gets a strut of that width.
  if (QLayout* layout = dialog->layout(); layout != nullptr && layout->sizeConstraint() == QLayout::SetFixedSize)
    layout->addItem(new QSpacerItem(need, 0, QSizePolicy::Fixed, QSizePolicy::Fixed));
  dialog->setMaximumWidth(std::max(dialog->maximumWidth(), need));
  dialog->setMinimumWidth(need);
}

void TMainForm::SetEffectDialogs(EffectDialogs* dialogs) {
  dialogs_ = dialogs;
  if (dialogs != nullptr)
    for (EffectDialog* dialog : dialogs->All()) {
      FitTitle(dialog);
      connect(dialog, &QDialog::finished, settingsPage_->Presets(), &PresetChooser::Recheck);
      connect(dialog, &QDialog::finished, this, [this] { RefreshAfter(); });
    }
  settingsPage_->Effects()->SetDialogs(dialogs);
}

EffectDialogs* TMainForm::Dialogs() {
  if (dialogs_ == nullptr) {
    ownDialogs_ = std::make_unique<EffectDialogs>(this);
    SetEffectDialogs(ownDialogs_.get());
  }
  return dialogs_;
}

TConvertForm* TMainForm::ConvertForm() {
  if (convertForm_ == nullptr) convertForm_ = new TConvertForm(this);
  return convertForm_;
}

SettingsPlaces TMainForm::Places() {
  return {this, settingsPage_->Output(), settingsPage_->Effects(), Dialogs()};
}

void TMainForm::LoadStoredDefaults() {
  QString error = LoadStoredDefaultsInto(Places());
  // Reported by the application's error box; the rest of the first activation is skipped.
  if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
}

void TMainForm::SaveDefaultButtonClick() { ::SaveDefaultButtonClick(Places()); }

void TMainForm::ResetDefaultsButtonClick() { ::ResetDefaultsButtonClick(Places()); }

void TMainForm::SettingsActionExecute() {
  // The action's check was flipped by the trigger; it tells which page shows.
  bool settings = Action(QStringLiteral("SettingsAction"))->isChecked();
  pages_->setCurrentWidget(settings ? static_cast<QWidget*>(settingsPage_) : pages_->widget(0));
  // The keyboard goes along: the page's first control takes the focus.
  if (QWidget* first = OrderTabs(pages_->currentWidget())) first->setFocus(Qt::TabFocusReason);
}

void TMainForm::PageControlChange() {
  OrderTabs(pages_->currentWidget());
  Action(QStringLiteral("SettingsAction"))->setChecked(pages_->currentWidget() == settingsPage_);
}

void TMainForm::ExitActionExecute() {
  // The window closes as by its close button: the list and the window's state are kept for
  // the next start, and the program ends with its last window.
  close();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  SaveWindowState();
  QMainWindow::closeEvent(event);
}

void TMainForm::AboutActionExecute() {
  if (aboutBox_ == nullptr) return;
  aboutBox_->VersionLabel()->setText(tr("Version %1").arg(QLatin1String(kVersionText)));
  aboutBox_->exec();
}

// ---- starting a conversion

void TMainForm::FillEffectChain(ConversionSettings& s) {
  // Every Do cleared, then set for the checked rows with their places, and only the checked
  // effects' parameters copied from their dialogs.
  for (bool& enabled : s.Do) enabled = false;
  EffectListPanel* effects = settingsPage_->Effects();
  effects->FillChain(s);
  for (const EffectListPanel::Row& row : effects->Rows())
    if (row.checked) Dialogs()->CopyHeldTo(row.kind, s);
}

bool TMainForm::FillConversionSettings(ConversionSettings& s) {
  // The output, joining, naming and codec settings; an empty output box runs the chooser.
  if (!settingsPage_->Output()->FillRunSettings(s)) return false;
  FillEffectChain(s);
  return Prompts().Message(this, UiPrompts::Icon::Question, tr("Confirm"),
                           tr("Start Conversion"), QMessageBox::Ok | QMessageBox::Cancel,
                           QMessageBox::Ok) == QMessageBox::Ok;
}

void TMainForm::ConvertActionExecute() {
  if (fileList_->count() == 0) return;
  ConversionSettings settings = StartupSettings();
  if (!FillConversionSettings(settings)) return;
  // The list's order as shown is the run's, the join's and the animation's; a filter narrows
  // the run to the rows it shows.
  for (const QString& path : fileList_->ShownPaths())
    settings.Files.push_back(QFile::encodeName(path).toStdString());
  ConvertForm()->Execute(settings);
}

// The effect list panel runs the three effect actions itself.
void TMainForm::SettingsUpActionExecute() {}
void TMainForm::SettingsDownActionExecute() {}
void TMainForm::SetSettingsActionExecute() {}

// ---- help and the web pages

QString TMainForm::WebAddress(const QString& page) {
  return QStringLiteral(TESSALY_WEB_SITE) + page;
}

void TMainForm::OpenWebPage(const QString& page) {
  // The desktop opens the address in the browser; whether it could is not the program's
  // concern, and no shell ever sees the address.
  QDesktopServices::openUrl(QUrl(WebAddress(page)));
}

void TMainForm::TutorialActionExecute() {
  OpenWebPage(QStringLiteral("/content/category/6/76/69?a_aid=%1&a_bid=8").arg(affiliateId_));
}

void TMainForm::QuestionsActionExecute() {
  OpenWebPage(QStringLiteral(
                  "/component/option,com_simpleboard/Itemid,52/func,showcat/catid,3?a_aid=%1&a_bid=8")
                  .arg(affiliateId_));
}

void TMainForm::UpdateActionExecute() {
  OpenWebPage(QStringLiteral("/cgi-bin/activate.cgi?id=checkversion&prd=tessaly&ver=") +
              QLatin1String(kVersionText));
}

void TMainForm::HelpContentsExecute() {
  const QString help = helpFile_.isEmpty()
                           ? BesideProgram(programFolder_, QStringLiteral("help/tessaly.html"))
                           : helpFile_;
  QString problem;
  if (!QFileInfo(help).isFile())
    problem = tr("The help file %1 was not found.").arg(help);
  else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(help)))
    problem = tr("No program could be started to show the help file %1.").arg(help);
  if (!problem.isEmpty())
    Prompts().Message(this, UiPrompts::Icon::Error, tr("Help"), problem, QMessageBox::Ok,
                      QMessageBox::Ok);
}

// ---- the file list

void TMainForm::SetPanelText(QLabel* panel, const QString& text) {
  panel->setText(text);
  // Assistive technology reads what the panel shows; an empty panel is named for what it
  // will show.
  panel->setAccessibleName(!text.isEmpty()                ? text
                           : panel == zoomPanel_ ? tr("Zoom: no picture")
                                                 : tr("Items: 0"));
}

void TMainForm::CountRefresh() { ShowCount(fileList_->count()); }

void TMainForm::ShowCount(int count) {
  // While the filter hides rows, the panel tells how many of them are shown.
  const int shown = fileList_->ShownCount();
  SetPanelText(itemsPanel_, fileList_->Filter().isEmpty() || shown == count
                                ? tr("Items: %1").arg(count)
                                : tr("Items: %1 of %2").arg(shown).arg(count));
  itemsPanel_->repaint();
}

void TMainForm::AddFilesActionExecute() {
  QStringList chosen = Prompts().OpenFiles(this, QString(), QString(), AddFilesFilters(),
                                           AddFilesInitialFilter());
  if (chosen.isEmpty()) return;
  fileList_->Append(chosen);
  CountRefresh();
  fileList_->RefreshWidth();
}

void TMainForm::AddFolderActionExecute() {
  QString start = QFileInfo(g_lastFolder).isDir() ? g_lastFolder : QString();
  QString folder =
      Prompts().ExistingFolder(this, tr("Select the folder containing images"), start);
  if (folder.isEmpty()) return;
  g_lastFolder = folder;
  if (!settingsPage_->IncludeSubfolders()) {
    AddFolder(folder, false);
  } else if (Prompts().Message(this, UiPrompts::Icon::Warning, tr("Warning"),
                               tr("You are about to add the selected folder and subfolders.\n"
                                  "This may take a while, continue?"),
                               QMessageBox::Ok | QMessageBox::Cancel,
                               QMessageBox::Ok) == QMessageBox::Ok) {
    AddFolder(folder, true);
  }
  fileList_->RefreshWidth();
}

void TMainForm::AddFolder(const QString& folder, bool subfolders) {
  AppendScanned({folder}, subfolders);
}

void TMainForm::AppendScanned(const QStringList& paths, bool subfolders) {
  std::vector<std::string> inputs;
  for (const QString& path : paths) inputs.push_back(QFile::encodeName(path).toStdString());
  std::vector<ScanError> errors;
  const int before = fileList_->count();
  // The count shows the files found while a large tree is listed; the rows come in at the end,
  // in one go, so that a sort is applied once.
  const std::vector<std::string> found = CollectInputFiles(
      inputs, subfolders, &errors, nullptr, NaturalNameOrder(),
      [&](const std::vector<std::string>& sofar) { ShowCount(before + int(sofar.size())); });
  QStringList rows;
  rows.reserve(qsizetype(found.size()));
  for (const std::string& file : found) rows << QFile::decodeName(QByteArray::fromStdString(file));
  fileList_->Append(rows);
  fileList_->RefreshWidth();
  CountRefresh();
  if (!errors.empty()) {
    QStringList lines;
    for (const ScanError& e : errors)
      lines << tr("%1: %2").arg(QFile::decodeName(QByteArray::fromStdString(e.folder)),
                                QString::fromLocal8Bit(e.reason.c_str()));
    Prompts().Message(this, UiPrompts::Icon::Warning, tr("Add Folder"),
                      tr("These folders could not be read:\n%1").arg(lines.join(QLatin1Char('\n'))),
                      QMessageBox::Ok, QMessageBox::Ok);
  }
}

bool TMainForm::OpenFromCommandLine(const QString& preset, const QStringList& paths) {
  const bool loaded = preset.isEmpty() || settingsPage_->Presets()->Load(preset);
  if (!paths.isEmpty()) AppendDropped(paths);
  return loaded;
}

void TMainForm::AppendDropped(const QStringList& paths) {
  AppendScanned(paths, settingsPage_->IncludeSubfolders());
}

QStringList TMainForm::PathsOf(const QMimeData* mime) {
  QStringList paths;
  if (mime == nullptr) return paths;
  if (mime->hasUrls()) {
    for (const QUrl& url : mime->urls())
      if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
  }
  // Text: one path or file URI a line, as a file manager's "Copy" or a terminal gives them.
  for (const QString& raw : mime->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QString line = raw.trimmed();
    if (line.startsWith(QLatin1String("file:"))) {
      const QUrl url(line);
      if (url.isLocalFile()) paths << url.toLocalFile();
    } else if (line.startsWith(QLatin1Char('/')) && QFileInfo::exists(line)) {
      paths << QDir::cleanPath(line);
    }
  }
  return paths;
}

void TMainForm::PasteActionExecute() {
  const QStringList paths = PathsOf(QGuiApplication::clipboard()->mimeData());
  if (paths.isEmpty()) {
    statusBar()->showMessage(tr("The clipboard holds no file or folder paths."), 5000);
    return;
  }
  AppendDropped(paths);
}

void TMainForm::SelectAllActionExecute() {
  pages_->setCurrentIndex(0);
  fileList_->selectAll();
  fileList_->setFocus();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
    return QMainWindow::eventFilter(watched, event);
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || widget->window() != this) return false;
  auto* drop = static_cast<QDropEvent*>(event);
  // Only files from outside: the list's own rows dragged to a new place are the list's.
  if (drop->source() != nullptr || drop->mimeData() == nullptr || !drop->mimeData()->hasUrls())
    return false;
  const QStringList paths = PathsOf(drop->mimeData());
  if (paths.isEmpty()) return false;  // not files: the control handles it as it would
  drop->setDropAction(Qt::CopyAction);
  drop->accept();
  if (type == QEvent::Drop) AppendDropped(paths);
  return true;
}

void TMainForm::RemoveActionExecute() {
  fileList_->RemoveSelected();
  CountRefresh();
}

void TMainForm::RemoveAllActionExecute() {
  if (fileList_->count() > 0 &&
      Prompts().Message(this, UiPrompts::Icon::Question, tr("Confirm"),
                        tr("Remove all files from Image List?"),
                        QMessageBox::Ok | QMessageBox::Cancel,
                        QMessageBox::Cancel) == QMessageBox::Ok) {
    QSignalBlocker block(fileList_);
    fileList_->clear();
  }
  CountRefresh();
}

void TMainForm::RemoveMissingActionExecute() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int removed = fileList_->RemoveMissingAndUnreadable();
  QApplication::restoreOverrideCursor();
  CountRefresh();
  statusBar()->showMessage(removed == 0 ? tr("Every file in the list can be read.")
                                        : tr("%n file(s) removed.", nullptr, removed),
                           5000);
}

void TMainForm::DetailsViewActionExecute() { fileList_->SetMode(FileList::Mode::Details); }
void TMainForm::GridViewActionExecute() { fileList_->SetMode(FileList::Mode::Grid); }

void TMainForm::MoveUpActionExecute() { fileList_->MoveSelectedUp(); }
void TMainForm::MoveDownActionExecute() { fileList_->MoveSelectedDown(); }

void TMainForm::FileListClick() {
  settingsPage_->Output()->RefreshNameExample();
  if (Action(QStringLiteral("PreviewAction"))->isChecked()) ShowInPreview();
}

void TMainForm::FileListDblClick() { ShowInPreview(); }

void TMainForm::ShowInPreview() {
  QString path = fileList_->FirstSelectedPath();
  if (!path.isEmpty()) preview_->Load(path);
}

bool TMainForm::PreviewSettings(ConversionSettings& s, QString& why) {
  // What ConvertActionExecute gives the run, read without telling or asking anyone.
  s = StartupSettings();
  if (!settingsPage_->Output()->ReadStoredValuesQuietly(s)) {
    why = tr("After: a number on the Settings page is not a whole number");
    return false;
  }
  s.OutputDirectory = QFile::encodeName(OutputOptionsPanel::ExpandTypedPath(
                                            QFile::decodeName(QByteArray::fromStdString(s.OutputDirectory))))
                          .toStdString();
  // Next to each picture a plain conversion has no output folder.
  if (s.NextToInput && s.JoinType == JoinKind::None) s.OutputDirectory.clear();
  else if (s.OutputDirectory.empty()) {
    why = tr("After: choose the output folder or file on the Settings page");
    return false;
  }
  if (!TransparencyApplies(s)) s.UseTrans = false;
  FillEffectChain(s);
  for (const QString& path : fileList_->Paths())
    s.Files.push_back(QFile::encodeName(path).toStdString());
  return true;
}

void TMainForm::RefreshAfter() {
  settingsPage_->Output()->RefreshNameExample();
  // After belongs to the file the preview shows, at its place in the list.
  const QString shown = preview_->ShownPath();
  const QList<int> rows = fileList_->SelectedRows();
  const QStringList paths = fileList_->Paths();
  int file = rows.isEmpty() ? -1 : rows.first();
  if (file < 0 || file >= paths.size() || paths[file] != shown) file = int(paths.indexOf(shown));
  if (shown.isEmpty() || file < 0) {
    preview_->ClearAfter();
    return;
  }
  ConversionSettings settings;
  QString why;
  if (!PreviewSettings(settings, why)) {
    preview_->ClearAfter(why);
    return;
  }
  preview_->RequestAfter(settings, file);
}

// ---- zoom

void TMainForm::ZoomInActionExecute() { preview_->ZoomIn(); }

void TMainForm::ZoomOutActionExecute() { preview_->ZoomOut(); }

void TMainForm::ZoomToFitActionExecute() { preview_->ZoomToFit(); }

void TMainForm::ZoomActualActionExecute() {
  // 100 % is a step of the zoom ladder: the zoom walks there step by step.
  if (!preview_->HasImage()) return;
  for (int step = 0; step < 64 && (preview_->FitMode() || preview_->Zoom() != 1); ++step) {
    const bool in = preview_->Zoom() < 1 || (preview_->FitMode() && preview_->Zoom() == 1);
    const double before = preview_->Zoom();
    if (in) ZoomInActionExecute(); else ZoomOutActionExecute();
    if (preview_->Zoom() == before && !preview_->FitMode()) break;
  }
}

// ---- keyboard order

QWidget* TMainForm::OrderTabs(QWidget* page) {
  // Tab follows what the eye reads: the page's parts left to right (the output options, the
  // effect list, the buttons), in a part its columns left to right, each top to bottom, and a
  // row of controls left to right. A control's column is where its outermost group box starts
  // (or the control itself without one), taken to the nearest column start on its left.
  QList<QWidget*> controls;
  for (QWidget* w : page->findChildren<QWidget*>())
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(page) && w->focusProxy() == nullptr &&
        qobject_cast<QAbstractScrollArea*>(w->parentWidget()) == nullptr)
      controls << w;
  if (controls.size() < 2) return controls.isEmpty() ? nullptr : controls.first();
  // The widget that holds them all, and each control's part: its ancestor right below it.
  QWidget* content = controls.first()->parentWidget();
  while (content != page && !std::all_of(controls.begin(), controls.end(), [content](QWidget* w) {
           return content->isAncestorOf(w);
         }))
    content = content->parentWidget();
  auto part = [content](QWidget* w) {
    while (w->parentWidget() != nullptr && w->parentWidget() != content) w = w->parentWidget();
    return w;
  };
  auto outer = [page](QWidget* w) {
    QWidget* group = w;
    for (QWidget* p = w->parentWidget(); p != nullptr && p != page; p = p->parentWidget())
      if (qobject_cast<QGroupBox*>(p) != nullptr) group = p;
    return group;
  };
  auto x = [page](QWidget* w) { return w->mapTo(page, QPoint(0, 0)).x(); };
  QHash<QWidget*, QList<int>> starts;  // column starts of each part
  for (QWidget* w : controls)
    if (QWidget* g = outer(w); g != w) starts[part(w)] << x(g);
  auto column = [&](QWidget* w) {
    const int at = x(outer(w));
    int c = at;
    for (int start : starts.value(part(w)))
      if (start <= at && (c == at || start > c)) c = start;
    return c;
  };
  std::stable_sort(controls.begin(), controls.end(), [&](QWidget* a, QWidget* b) {
    QWidget *ra = part(a), *rb = part(b);
    if (ra != rb) return x(ra) < x(rb);
    const int ca = column(a), cb = column(b);
    if (ca != cb) return ca < cb;
    const QPoint pa = a->mapTo(page, QPoint(0, 0)), pb = b->mapTo(page, QPoint(0, 0));
    if (pa.y() != pb.y()) return pa.y() < pb.y();
    return pa.x() < pb.x();
  });
  for (qsizetype i = 0; i + 1 < controls.size(); ++i) setTabOrder(controls[i], controls[i + 1]);
  for (QWidget* w : controls)
    if (w->isEnabled()) return w;
  return nullptr;
}

// ---- the window's state between starts

void TMainForm::SetStateStore(QSettings* store) { store_ = store; }

namespace {
const QLatin1String kGeometryKey("window/geometry");
const QLatin1String kSplitterKey("window/splitter");
const QLatin1String kPageKey("window/page");
const QLatin1String kSortKey("list/sort");
const QLatin1String kDescendingKey("list/descending");
const QLatin1String kStartEmptyKey("list/startEmpty");
const QLatin1String kFilesKey("list/files");
const QLatin1String kRecentFoldersKey("output/recentFolders");
const QLatin1String kListModeKey("list/view");
}  // namespace

void TMainForm::RestoreWindowState() {
  if (store_ == nullptr) return;
  QSettings& s = *store_;
  // A first start keeps the size made for the Settings page (see showEvent).
  if (s.contains(kGeometryKey) && restoreGeometry(s.value(kGeometryKey).toByteArray()))
    fitted_ = true;
  splitter_->restoreState(s.value(kSplitterKey).toByteArray());
  pages_->setCurrentIndex(std::clamp(s.value(kPageKey, 0).toInt(), 0, pages_->count() - 1));
  const bool startEmpty = s.value(kStartEmptyKey, false).toBool();
  Action(QStringLiteral("StartEmptyAction"))->setChecked(startEmpty);
  // The stored list is the order the user left it in; the sort applies to files added later.
  if (!startEmpty) {
    fileList_->Append(s.value(kFilesKey).toStringList());
    fileList_->RefreshWidth();
  }
  {
    QSignalBlocker block(fileList_);
    fileList_->SortBy(FileList::SortKeyOfWord(s.value(kSortKey).toString()),
                      s.value(kDescendingKey, false).toBool());
  }
  ShowSort();
  CountRefresh();
  settingsPage_->Output()->SetRecentFolders(s.value(kRecentFoldersKey).toStringList());
  fileList_->SetMode(FileList::ModeOfWord(s.value(kListModeKey).toString()));
}

void TMainForm::SaveWindowState() {
  if (store_ == nullptr) return;
  QSettings& s = *store_;
  s.setValue(kGeometryKey, saveGeometry());
  s.setValue(kSplitterKey, splitter_->saveState());
  s.setValue(kPageKey, pages_->currentIndex());
  s.setValue(kSortKey, FileList::SortKeyWord(fileList_->Sort()));
  s.setValue(kDescendingKey, fileList_->Descending());
  const bool startEmpty = Action(QStringLiteral("StartEmptyAction"))->isChecked();
  s.setValue(kStartEmptyKey, startEmpty);
  if (startEmpty)
    s.remove(kFilesKey);
  else
    s.setValue(kFilesKey, fileList_->Paths());
  s.setValue(kRecentFoldersKey, settingsPage_->Output()->RecentFolders());
  s.setValue(kListModeKey, FileList::ModeWord(fileList_->CurrentMode()));
  s.sync();
}
