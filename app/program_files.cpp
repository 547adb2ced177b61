#include "app/program_files.h"

#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <utility>

#include "app/color_scheme.h"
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

namespace {

QIcon ShippedPicture(const QString& name) {
  QIcon icon;
  icon.addFile(QStringLiteral(":/icons/%1.png").arg(name));
  icon.addFile(QStringLiteral(":/icons/%1@2x.png").arg(name));
  return icon;
}

// A shipped toolbar picture in its light and dark variants, drawn in the one that suits the
// program's palette at the time it is drawn: a change of colour scheme needs no new icons.
class SchemeIconEngine : public QIconEngine {
 public:
  SchemeIconEngine(QIcon light, QIcon dark) : light_(std::move(light)), dark_(std::move(dark)) {}
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Current().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Current().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                       qreal scale) override {
    return Current().pixmap(size, scale, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Current().actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Current().availableSizes(mode, state);
  }
  QIconEngine* clone() const override { return new SchemeIconEngine(light_, dark_); }

 private:
  const QIcon& Current() const { return PaletteIsDark(QGuiApplication::palette()) ? dark_ : light_; }
  QIcon light_, dark_;
};

}  // namespace

QIcon ToolbarIcon(const char* themeName, const char* file) {
  RegisterPictures();
  const QString name = QLatin1String(file);
  QIcon shipped(new SchemeIconEngine(ShippedPicture(name), ShippedPicture(name + "-dark")));
  return QIcon::fromTheme(QLatin1String(themeName), shipped);
}
