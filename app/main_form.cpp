#include "app/main_form.h"

#include <QAction>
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
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <cstdio>
#include <cstdlib>

#include "app/about_box.h"
#include "app/add_files_filter.h"
#include "app/application.h"
#include "app/convert_form.h"
#include "app/defaults_actions.h"
#include "app/effect_list_panel.h"
#include "app/output_options_panel.h"
#include "app/file_list.h"
#include "app/preview_pane.h"
#include "app/program_files.h"
#include "app/settings_page.h"
#include "convert/input_scan.h"
#include "dialogs/effect_dialogs.h"
#include "dialogs/ui_prompts.h"
#include <QPushButton>
#include <stdexcept>

namespace {

// A slot that runs one of the window's handlers through the application's guard.
auto Guarded(TMainForm* form, void (TMainForm::*handler)()) {
  return [form, handler] {
    TessalyApplication::RunHandler([form, handler] { (form->*handler)(); });
  };
}

// One row per action: the toolbar, the menus and the shortcuts all show these.
struct ActionRow {
  const char* name;
  const char* caption;
  const char* shortcut;  // "" for none
  const char* hint;      // "" for none
  void (TMainForm::*handler)();
  const char* themeIcon;  // "" for no picture
  const char* picture;
  bool checkable;
  bool enabled;
};

const ActionRow kActions[] = {
    {"AddFilesAction", "&Add Files", "Ctrl+O", "Add files", &TMainForm::AddFilesActionExecute,
     "list-add", "add-files", false, true},
    {"AddFolderAction", "Add &Folder", "Ctrl+F", "Add the contents of a folder and/or subfolders",
     &TMainForm::AddFolderActionExecute, "folder-new", "add-folder", false, true},
    {"RemoveAction", "&Remove", "Ctrl+R", "Remove selected items",
     &TMainForm::RemoveActionExecute, "list-remove", "remove", false, true},
    {"RemoveAllAction", "R&emove All", "Ctrl+A", "Remove all items",
     &TMainForm::RemoveAllActionExecute, "edit-clear", "remove-all", false, true},
    {"MoveUpAction", "Move &Up", "Ctrl+U", "Move selected items up one position",
     &TMainForm::MoveUpActionExecute, "go-up", "move-up", false, true},
    {"MoveDownAction", "Move &Down", "Ctrl+D", "Move selected items down one position",
     &TMainForm::MoveDownActionExecute, "go-down", "move-down", false, true},
    {"SettingsAction", "&Settings", "Ctrl+S", "View Settings", &TMainForm::SettingsActionExecute,
     "preferences-system", "settings", true, true},
    {"PreviewAction", "&Preview", "Ctrl+V", "Display picture when mouse is clicked", nullptr,
     "image-x-generic", "preview", true, true},
    {"ConvertAction", "&Convert", "Ctrl+G", "Start the conversion",
     &TMainForm::ConvertActionExecute, "media-playback-start", "convert", false, true},
    {"SettingsUpAction", "Move Up", "", "Move selected effect up one position",
     &TMainForm::SettingsUpActionExecute, "go-up", "move-up", false, true},
    {"SettingsDownAction", "Move Down", "", "Move selected effect down one position",
     &TMainForm::SettingsDownActionExecute, "go-down", "move-down", false, true},
    {"SetSettingsAction", "Item Settings", "", "Edit effects settings",
     &TMainForm::SetSettingsActionExecute, "document-properties", "settings", false, false},
    {"ZoomInAction", "Zoom &In", "Ctrl+I", "Zoom In", &TMainForm::ZoomInActionExecute, "zoom-in",
     "zoom-in", false, true},
    {"ZoomOutAction", "Zoom &Out", "Ctrl+K", "Zoom Out", &TMainForm::ZoomOutActionExecute,
     "zoom-out", "zoom-out", false, true},
    {"ZoomToFitAction", "Zoom To &Fit", "Ctrl+L", "Zoom To Fit",
     &TMainForm::ZoomToFitActionExecute, "zoom-fit-best", "zoom-fit", false, true},
    {"ExitAction", "E&xit", "Ctrl+X", "", &TMainForm::ExitActionExecute, "", "", false, true},
    {"AboutAction", "About", "", "", &TMainForm::AboutActionExecute, "", "", false, true},
    {"TutorialAction", "Tutorials", "", "", &TMainForm::TutorialActionExecute, "", "", false,
     true},
    {"QuestionsAction", "Questions", "", "", &TMainForm::QuestionsActionExecute, "", "", false,
     true},
    {"HelpContents", "&Contents", "F1", "Help Contents", &TMainForm::HelpContentsExecute,
     "help-contents", "help-contents", false, true},
    {"UpdateAction", "Check for updates", "", "", &TMainForm::UpdateActionExecute, "", "", false,
     true},
};

// The entries of each menu and of the toolbar; "-" is a separator.
const char* const kFileMenu[] = {"AddFilesAction", "AddFolderAction", "RemoveAction",
                                 "RemoveAllAction", "-", "ExitAction"};
const char* const kEditMenu[] = {"SettingsAction", "-", "MoveUpAction", "MoveDownAction", "-",
                                 "ConvertAction"};
const char* const kViewMenu[] = {"PreviewAction", "-", "ZoomInAction", "ZoomOutAction",
                                 "ZoomToFitAction"};
const char* const kHelpMenu[] = {"HelpContents", "TutorialAction", "QuestionsAction", "-",
                                 "UpdateAction", "AboutAction"};
const char* const kToolbar[] = {"AddFilesAction", "AddFolderAction", "RemoveAction",
                                "RemoveAllAction", "-", "MoveUpAction", "MoveDownAction", "-",
                                "SettingsAction", "PreviewAction", "-", "ZoomInAction",
                                "ZoomOutAction", "ZoomToFitAction", "-", "ConvertAction", "-",
                                "HelpContents"};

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

  resize(575, 482);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area = screen->availableGeometry();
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
    if (*row.shortcut) action->setShortcut(QKeySequence(QLatin1String(row.shortcut)));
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
    addAction(action);  // the shortcuts work wherever the focus is in the window
  }
  Action(QStringLiteral("PreviewAction"))->setChecked(true);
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
      {"FileMenu", "&File", kFileMenu, std::size(kFileMenu)},
      {"EditMenu", "&Edit", kEditMenu, std::size(kEditMenu)},
      {"ViewMenu", "&View", kViewMenu, std::size(kViewMenu)},
      {"HelpMenu", "&Help", kHelpMenu, std::size(kHelpMenu)},
  };
  menuBar()->setObjectName(QStringLiteral("MainMenu"));
  for (const MenuRow& m : menus) {
    QMenu* menu = menuBar()->addMenu(tr(m.caption));
    menu->setObjectName(QLatin1String(m.name));
    menu->setAccessibleName(PlainCaption(menu->title()));
    QList<const char*> entries(m.entries, m.entries + m.count);
    fill(entries, [menu](QAction* a) { menu->addAction(a); }, [menu] { menu->addSeparator(); });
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

  settingsPage_ = new SettingsPage;
  // The effect list's toolbar shows the window's own actions.
  settingsPage_->Effects()->UseActions(Action(QStringLiteral("SettingsUpAction")),
                                       Action(QStringLiteral("SettingsDownAction")),
                                       Action(QStringLiteral("SetSettingsAction")));
  connect(settingsPage_->SaveDefaultButton(), &QPushButton::clicked, this,
          Guarded(this, &TMainForm::SaveDefaultButtonClick));
  connect(settingsPage_->ResetDefaultsButton(), &QPushButton::clicked, this,
          Guarded(this, &TMainForm::ResetDefaultsButtonClick));
  pages_->addTab(filesPage, tr("Files"));
  pages_->addTab(settingsPage_, tr("Settings"));
  pages_->setCurrentIndex(0);
  setCentralWidget(pages_);
  connect(pages_, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });

  itemsPanel_ = new QLabel;
  itemsPanel_->setObjectName(QStringLiteral("ItemsPanel"));
  itemsPanel_->setAccessibleName(tr("Items"));
  itemsPanel_->setFixedWidth(100);
  zoomPanel_ = new QLabel;
  zoomPanel_->setObjectName(QStringLiteral("ZoomPanel"));
  zoomPanel_->setAccessibleName(tr("Zoom"));
  zoomPanel_->setFixedWidth(300);
  statusBar()->setObjectName(QStringLiteral("StatusBar"));
  statusBar()->setSizeGripEnabled(true);
  statusBar()->addWidget(itemsPanel_);
  statusBar()->addWidget(zoomPanel_);

  connect(fileList_, &QListWidget::itemSelectionChanged, this,
          Guarded(this, &TMainForm::FileListClick));
  connect(fileList_, &QListWidget::itemDoubleClicked, this,
          Guarded(this, &TMainForm::FileListDblClick));
  connect(preview_, &PreviewPane::zoomTextChanged, zoomPanel_, &QLabel::setText);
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
    QRect area = screen->availableGeometry();
    wanted = wanted.boundedTo(area.size() * 9 / 10).expandedTo(size());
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

void TMainForm::SetEffectDialogs(EffectDialogs* dialogs) {
  dialogs_ = dialogs;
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
}

void TMainForm::PageControlChange() {
  Action(QStringLiteral("SettingsAction"))->setChecked(pages_->currentWidget() == settingsPage_);
}

void TMainForm::ExitActionExecute() {
  // Ends at once: no window is asked to close and nothing is saved.
  std::fflush(nullptr);
  std::_Exit(0);
}

void TMainForm::AboutActionExecute() {
  if (aboutBox_ == nullptr) return;
  aboutBox_->VersionLabel()->setText(tr("Version %1").arg(QLatin1String(kVersionText)));
  aboutBox_->exec();
}

// ---- starting a conversion

bool TMainForm::FillConversionSettings(ConversionSettings& s) {
  // The output, joining, naming and codec settings; an empty output box runs the chooser.
  if (!settingsPage_->Output()->FillRunSettings(s)) return false;
  // The chain: every Do cleared, then set for the checked rows with their places, and only
  // the checked effects' parameters copied from their dialogs.
  for (bool& enabled : s.Do) enabled = false;
  EffectListPanel* effects = settingsPage_->Effects();
  effects->FillChain(s);
  for (const EffectListPanel::Row& row : effects->Rows())
    if (row.checked) Dialogs()->CopyHeldTo(row.kind, s);
  return Prompts().Message(this, UiPrompts::Icon::Question, tr("Confirm"),
                           tr("Start Conversion"), QMessageBox::Ok | QMessageBox::Cancel,
                           QMessageBox::Ok) == QMessageBox::Ok;
}

void TMainForm::ConvertActionExecute() {
  if (fileList_->count() == 0) return;
  ConversionSettings settings = StartupSettings();
  if (!FillConversionSettings(settings)) return;
  for (int i = 0; i < fileList_->count(); ++i)
    settings.Files.push_back(fileList_->item(i)->text().toStdString());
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

void TMainForm::CountRefresh() {
  itemsPanel_->setText(tr("Items: %1").arg(fileList_->count()));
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
  size_t appended = 0;
  AddFolderFiles(QFile::encodeName(folder).toStdString(), subfolders,
                 [&](const std::vector<std::string>& found) {
                   QStringList rows;
                   for (; appended < found.size(); ++appended)
                     rows << QFile::decodeName(QByteArray::fromStdString(found[appended]));
                   fileList_->Append(rows);
                   CountRefresh();
                 });
  CountRefresh();
}

void TMainForm::AppendDropped(const QStringList& paths) {
  fileList_->Append(paths);
  fileList_->RefreshWidth();
  CountRefresh();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
    return QMainWindow::eventFilter(watched, event);
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr || widget->window() != this) return false;
  auto* drop = static_cast<QDropEvent*>(event);
  QStringList paths;
  if (drop->mimeData() != nullptr)
    for (const QUrl& url : drop->mimeData()->urls())
      if (url.isLocalFile()) paths << url.toLocalFile();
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
                        QMessageBox::Ok) == QMessageBox::Ok) {
    QSignalBlocker block(fileList_);
    fileList_->clear();
  }
  CountRefresh();
}

void TMainForm::MoveUpActionExecute() { fileList_->MoveSelectedUp(); }
void TMainForm::MoveDownActionExecute() { fileList_->MoveSelectedDown(); }

void TMainForm::FileListClick() {
  if (Action(QStringLiteral("PreviewAction"))->isChecked()) ShowInPreview();
}

void TMainForm::FileListDblClick() { ShowInPreview(); }

void TMainForm::ShowInPreview() {
  QString path = fileList_->FirstSelectedPath();
  if (!path.isEmpty()) preview_->Load(path);
}

// ---- zoom

void TMainForm::ZoomInActionExecute() {
  if (!preview_->ZoomIn()) return;
  Action(QStringLiteral("ZoomInAction"))->setEnabled(preview_->Zoom() != 16);
  Action(QStringLiteral("ZoomOutAction"))->setEnabled(true);
}

void TMainForm::ZoomOutActionExecute() {
  if (!preview_->ZoomOut()) return;
  Action(QStringLiteral("ZoomOutAction"))->setEnabled(preview_->Zoom() != 0.00015);
  Action(QStringLiteral("ZoomInAction"))->setEnabled(true);
}

void TMainForm::ZoomToFitActionExecute() { preview_->ZoomToFit(); }
