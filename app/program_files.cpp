#include "app/program_files.h"

#include <QFile>

#include "platform/data_files.h"
#include "platform/profile.h"

// The pictures are compiled into the library; a static library needs them registered by hand.
static void RegisterPictures() {
  static bool done = [] {
    Q_INIT_RESOURCE(tessaly);
    return true;
  }();
  (void)done;
}

QString ProgramFolderPath() {
  return QFile::decodeName(QByteArray::fromStdString(ProgramFolder()));
}

QString BesideProgram(const QString& programFolder, const QString& name) {
  std::string found = DataFilePathIn(QFile::encodeName(programFolder).toStdString(),
                                     QFile::encodeName(name).toStdString());
  if (found.empty()) return programFolder + name;
  return QFile::decodeName(QByteArray::fromStdString(found));
}

int ReadAffiliateId(const QString& programFolder) {
  QString path = BesideProgram(programFolder, QStringLiteral("aff.ini"));
  return GetProfileIntFrom(QFile::encodeName(path).toStdString(), "Affiliate", "ID", 0);
}

QIcon ProgramIcon() {
  RegisterPictures();
  QIcon icon;
  icon.addFile(QStringLiteral(":/icons/tessaly.png"));
  icon.addFile(QStringLiteral(":/icons/tessaly@2x.png"));
  return icon;
}

QIcon ToolbarIcon(const char* themeName, const char* file) {
  RegisterPictures();
  QIcon shipped;
  shipped.addFile(QStringLiteral(":/icons/%1.png").arg(QLatin1String(file)));
  shipped.addFile(QStringLiteral(":/icons/%1@2x.png").arg(QLatin1String(file)));
  return QIcon::fromTheme(QLatin1String(themeName), shipped);
}
