// Small pictures written for the desktop program's tests, and the record of a plain run over
// them.
#pragma once

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "convert/conversion_settings.h"

// A new, empty XDG_CONFIG_HOME, so that stored defaults start from nothing.
class ScratchConfig {
 public:
  void Renew() {
    dir_ = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", dir_->path().toUtf8());
  }

 private:
  std::unique_ptr<QTemporaryDir> dir_;
};

// A PNG filled with one colour; its path.
inline std::string WritePicture(const QTemporaryDir& dir, const QString& name, QColor color,
                                int width = 8, int height = 6) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  const QString path = dir.filePath(name);
  image.save(path, "PNG");
  return path.toStdString();
}

// A little-endian EXIF block of one directory holding the orientation tag.
inline std::vector<uint8_t> OrientationExif(int orientation) {
  return {'I', 'I', 42, 0, 8, 0, 0, 0,  1, 0,  0x12, 0x01, 3, 0, 1, 0, 0, 0,
          uint8_t(orientation), 0, 0, 0,  0, 0, 0, 0};
}

// A file with a picture's name that no codec reads.
inline std::string WriteJunk(const QTemporaryDir& dir, const QString& name) {
  const QString path = dir.filePath(name);
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write("this is not a picture");
  return path.toStdString();
}

// The files converted to BMP into <dir>/out, existing outputs overwritten.
inline ConversionSettings PlainRun(const QTemporaryDir& dir, std::vector<std::string> files) {
  QDir(dir.path()).mkpath(QStringLiteral("out"));
  ConversionSettings s = StartupSettings();
  s.Files = std::move(files);
  s.OutputType = "BMP";
  s.OutputDirectory = dir.filePath(QStringLiteral("out")).toStdString();
  s.WhenEncounterName = SameNamePolicy::Overwrite;
  return s;
}
