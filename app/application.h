// The desktop program's application object: an error that escapes an event handler is shown in
// an error box and the program goes on.
#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>

class TessalyApplication : public QApplication {
  Q_OBJECT
 public:
  TessalyApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // The error box for an error no handler caught.
  static void ShowError(const QString& message);
};

// What the command line asks for, read before any window exists (so that --help and --version
// need no display).
struct CommandLine {
  enum class Mode { Run, Help, Version, Error };
  Mode mode = Mode::Run;
  QStringList paths;  // files and folders for the file list, as full paths
  QString error;
};
CommandLine ParseCommandLine(int argc, char** argv);
QString UsageText();
