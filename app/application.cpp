#include "app/application.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QWidget>
#include <cstring>
#include <exception>

#include "app/program_files.h"
#include "dialogs/ui_prompts.h"
#include "platform/data_files.h"

TessalyApplication::TessalyApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Tessaly"));
  // No display name: the desktop would add it to every window's title, and a small dialog
  // would then show "Redu… ssaly" in place of its own title.
  setApplicationVersion(QStringLiteral(TESSALY_VERSION));
  setOrganizationName(QStringLiteral("Tessaly"));
  setDesktopFileName(QStringLiteral("tessaly"));
  setWindowIcon(ProgramIcon());
}

// The last resort for an error a handler did not catch itself (the window's handlers run
// through RunHandler and never get here).
bool TessalyApplication::notify(QObject* receiver, QEvent* event) {
  bool handled = false;
  RunHandler([&] { handled = QApplication::notify(receiver, event); });
  return handled;
}

void TessalyApplication::ShowError(const QString& message) {
  Prompts().Message(QApplication::activeWindow(), UiPrompts::Icon::Error,
                    QStringLiteral("Quillmark Tessaly"), message, QMessageBox::Ok,
                    QMessageBox::Ok);
}

QString UsageText() {
  return QStringLiteral(
      "Usage: tessaly [FILE|FOLDER]...\n"
      "Quillmark Tessaly, the batch image converter: opens its window with the given files and\n"
      "the image files of the given folders in the image list (their sub-folders' too when\n"
      "Include Subfolders is checked), as when they are dropped on the window.\n"
      "\n"
      "      --preset NAME  start with the settings of that preset\n"
      "                     (tessaly-batch --list-presets lists them)\n"
      "  -h, --help         show this help and exit\n"
      "      --version      show the version and exit\n"
      "      --             every argument after this is a file or folder\n"
      "\n"
      "tessaly-batch converts from the command line: tessaly-batch --help\n");
}

QString InstallTranslations(const QString& folder) {
  const QString ours = folder.isEmpty()
                           ? QFile::decodeName(QByteArray::fromStdString(DataFolderPath("translations")))
                           : folder;
  const QLocale locale = QLocale::system();
  auto* window = new QTranslator(qApp);
  if (ours.isEmpty() || !window->load(locale, QStringLiteral("tessaly"), QStringLiteral("_"), ours)) {
    delete window;
    return QString();
  }
  qApp->installTranslator(window);
  // Qt's own texts (the standard buttons, the file dialog) in the same language.
  auto* qt = new QTranslator(qApp);
  if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
               QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    qApp->installTranslator(qt);
  else
    delete qt;
  return window->language();
}

QString MissingDisplay() {
  const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM").section(QLatin1Char(':'), 0, 0);
  const bool desktop = platform.isEmpty() || platform == QLatin1String("xcb") ||
                       platform.startsWith(QLatin1String("wayland"));
  if (!desktop || !qEnvironmentVariableIsEmpty("DISPLAY") ||
      !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    return QString();
  return QStringLiteral("no display: set DISPLAY or WAYLAND_DISPLAY, or use tessaly-batch");
}

CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine line;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (options && std::strcmp(arg, "--") == 0) {
      options = false;
    } else if (options && (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)) {
      line.mode = CommandLine::Mode::Help;
      return line;
    } else if (options && std::strcmp(arg, "--version") == 0) {
      line.mode = CommandLine::Mode::Version;
      return line;
    } else if (options && (std::strcmp(arg, "--preset") == 0 ||
                           std::strncmp(arg, "--preset=", 9) == 0)) {
      const bool joined = arg[8] == '=';
      if (!joined && i + 1 >= argc) {
        line.mode = CommandLine::Mode::Error;
        line.error = QStringLiteral("option '--preset' needs a preset name");
        return line;
      }
      line.preset = QString::fromUtf8(joined ? arg + 9 : argv[++i]);
    } else if (options && arg[0] == '-' && arg[1] != 0) {
      line.mode = CommandLine::Mode::Error;
      line.error = QStringLiteral("unknown option '%1'").arg(QFile::decodeName(arg));
      return line;
    } else {
      line.paths << QFileInfo(QFile::decodeName(arg)).absoluteFilePath();
    }
  }
  return line;
}
