#include "app/application.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <cstring>
#include <exception>

#include "app/program_files.h"
#include "dialogs/ui_prompts.h"

TessalyApplication::TessalyApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Tessaly"));
  setApplicationDisplayName(QStringLiteral("Quillmark Tessaly"));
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
      "folders in the image list (a folder is listed as one row, as when it is dropped).\n"
      "\n"
      "  -h, --help     show this help and exit\n"
      "      --version  show the version and exit\n"
      "      --         every argument after this is a file or folder\n"
      "\n"
      "tessaly-batch converts from the command line: tessaly-batch --help\n");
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
