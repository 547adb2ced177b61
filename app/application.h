// The desktop program's application object: an error that escapes an event handler is shown in
// an error box and the program goes on.
#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>
#include <exception>

class TessalyApplication : public QApplication {
  Q_OBJECT
 public:
  TessalyApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // The error box for an error no handler caught.
  static void ShowError(const QString& message);
  // Runs a handler and shows an error it throws in the error box. Handlers run through this
  // before Qt sees the error: Qt's own frames (an action's activation, a button's click) are
  // not built to be unwound, and an error passing through them leaks what they hold.
  template <typename Handler>
  static void RunHandler(Handler&& handler);
};

// What the command line asks for, read before any window exists (so that --help and --version
// need no display).
struct CommandLine {
  enum class Mode { Run, Help, Version, Error };
  Mode mode = Mode::Run;
  QStringList paths;  // files and folders for the file list, as full paths
  QString preset;     // --preset NAME: loaded into the window before the paths are added
  QString error;
};
CommandLine ParseCommandLine(int argc, char** argv);
QString UsageText();
// Why no window can open, in one line, or an empty text when one can: the desktop platforms
// (X11, Wayland, and Qt's choice between them) need DISPLAY or WAYLAND_DISPLAY; another platform
// chosen by QT_QPA_PLATFORM (offscreen, vnc, ...) needs neither.
QString MissingDisplay();
// Installs the window's catalogue and Qt's own for the user's languages (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG, as QLocale::system() reads them), from `folder` (by default
// translations/ beside the program or in share/tessaly/). Returns the languages found ("de"),
// empty where the user reads English or no catalogue matches.
QString InstallTranslations(const QString& folder = QString());

template <typename Handler>
void TessalyApplication::RunHandler(Handler&& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    ShowError(QString::fromLocal8Bit(error.what()));
  } catch (...) {
    ShowError(QApplication::tr("An unknown error occurred."));
  }
}
