// tessaly: the desktop program.
#include <QSettings>
#include <QTimer>
#include <cstdio>
#include <exception>

#include "app/about_box.h"
#include "app/color_scheme.h"
#include "app/convert_form.h"
#include "app/application.h"
#include "app/main_form.h"
#include "convert/presets.h"
#include "dialogs/effect_dialogs.h"

int main(int argc, char** argv) {
  // --help and --version answer without a window, so they work without a display too.
  CommandLine line = ParseCommandLine(argc, argv);
  switch (line.mode) {
    case CommandLine::Mode::Help:
      std::fputs(UsageText().toLocal8Bit().constData(), stdout);
      return 0;
    case CommandLine::Mode::Version:
      std::printf("tessaly %s\n", TESSALY_VERSION);
      return 0;
    case CommandLine::Mode::Error:
      std::fprintf(stderr, "tessaly: %s\nTry 'tessaly --help'.\n",
                   line.error.toLocal8Bit().constData());
      return 2;
    case CommandLine::Mode::Run:
      break;
  }

  // An unknown preset is a usage error, told before any window opens.
  PresetInfo preset;
  if (!line.preset.isEmpty() && !FindPreset(line.preset.toStdString(), preset)) {
    std::fprintf(stderr, "tessaly: --preset: no preset named '%s' (tessaly-batch --list-presets lists them)\nTry 'tessaly --help'.\n",
                 line.preset.toLocal8Bit().constData());
    return 2;
  }

  // Without a display Qt would abort with a core dump after its own message.
  const QString noDisplay = MissingDisplay();
  if (!noDisplay.isEmpty()) {
    std::fprintf(stderr, "tessaly: %s\n", noDisplay.toLocal8Bit().constData());
    return 1;
  }

  // The desktop's file choosers through the freedesktop portal where one runs (Qt's portal
  // theme asks it and falls back to the desktop's own theme's choosers without one); a theme the
  // user chose stays.
  const bool portalTheme = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORMTHEME");
  if (portalTheme) qputenv("QT_QPA_PLATFORMTHEME", "xdgdesktopportal");

  TessalyApplication app(argc, argv);
  // Programs started from the window (the help's browser) choose their own theme.
  if (portalTheme) qunsetenv("QT_QPA_PLATFORMTHEME");
  // The user's language, before any window makes its captions.
  InstallTranslations();
  // Light or dark as the desktop prefers, also when that changes while the window is open.
  ColorSchemeFollower colorScheme;
  try {
    // Every window is made once, in this order, and lives until the program ends.
    TMainForm mainForm;
    TConvertForm convertForm(&mainForm);
    mainForm.SetConvertForm(&convertForm);
    // The fifteen effect dialogs, each with its start-up values.
    EffectDialogs effectDialogs(&mainForm);
    mainForm.SetEffectDialogs(&effectDialogs);
    TAboutBox aboutBox(&mainForm);
    mainForm.SetAboutBox(&aboutBox);

    // The window's size, place, page, sort and list from the last time (~/.config/Tessaly/
    // window.ini, apart from the stored conversion defaults).
    QSettings windowState(QSettings::IniFormat, QSettings::UserScope,
                          QCoreApplication::organizationName(), QStringLiteral("window"));
    mainForm.SetStateStore(&windowState);
    mainForm.RestoreWindowState();

    mainForm.show();
    // Paths from the command line ("Open With", the desktop entry's %F) come in as a drop:
    // folders are expanded.
    // They are added once the first activation has loaded the stored defaults, so that a
    // stored Include Subfolders applies to them (its step was queued by show()).
    // A preset from the command line (the desktop entry's and the file managers' actions) is
    // loaded first, so that its Include Subfolders applies to the paths too.
    if (!line.paths.isEmpty() || !line.preset.isEmpty())
      QTimer::singleShot(0, &mainForm, [&mainForm, &line] {
        TessalyApplication::RunHandler(
            [&] { mainForm.OpenFromCommandLine(line.preset, line.paths); });
      });
    return app.exec();
  } catch (const std::exception& error) {
    TessalyApplication::ShowError(QString::fromLocal8Bit(error.what()));
  } catch (...) {
    TessalyApplication::ShowError(QStringLiteral("An unknown error occurred."));
  }
  return 1;
}
