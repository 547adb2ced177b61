#include "app/add_files_filter.h"

#include <QStringList>

const char kAddFilesFilterList[] =
    "BMP Files (*.bmp)|*.bmp|EMF Files (*.emf)|*.emf|GIF Files (*.gif)|*.gif|ICO Files "
    "(*.ico)|*.ico|J2K Files (*.j2k)|*.j2k|JPG Files (*.jpg, *.jpeg)|*.jpg;*.jpeg|JPE Files "
    "(*.jpe)|*.jpe|JP2 Files (*.jp2)|*.jp2|JPC Files (*.jpc)|*.jpc|PCX Files (*.pcx)|*.pcx|PGM "
    "Files (*.pgm)|*.pgm|PNG Files (*.png)|*.png|PNM Files (*.pnm)|*.pnm|PPM Files "
    "(*.ppm)|*.ppm|PGM Files (*.pgm)|*.pgm|PGX Files (*.pgx)|*.pgx|TGA Files (*.tga)|*.tga|RAS "
    "Files (*.ras)|*.ras|TIF Files (*.tif, *.tiff)|*.tif;*.tiff|WBMP Files (*.wbmp)|*.wbmp|WMF "
    "Files (*.wmf)|*.wmf|"
    "WEBP Files (*.webp)|*.webp|HEIC Files (*.heic, *.heif)|*.heic;*.heif|AVIF Files "
    "(*.avif)|*.avif|JXL Files (*.jxl)|*.jxl|Camera RAW Files (*.dng, *.cr2, *.cr3, *.nef, *.arw, "
    "*.orf, *.rw2, *.raf, *.pef)|*.dng;*.cr2;*.cr3;*.nef;*.arw;*.orf;*.rw2;*.raf;*.pef|All Supported "
    "Formats|*.bmp;*.emf;*.gif;*.ico;*.j2k;*.jpg;*.jpeg;*.jpe;*.jp2;*.jpc;*.pcx;*.pgm;*.png;*."
    "pnm;*.ppm;*.pgm;*.pgx;*.tga;*.ras;*.tif;*.tiff;*.wbmp;*.wmf;*.webp;*.heic;*.heif;*.avif;*.jxl;*.dng;*.cr2;*."
    "cr3;*.nef;*.arw;*.orf;*.rw2;*.raf;*.pef|"
    "All Files (*.*)|*.*";

QStringList ToQtFilters(const QString& pairs) {
  QStringList parts = pairs.split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString name = parts[i];
    qsizetype open = name.lastIndexOf(QLatin1String(" ("));
    if (open > 0 && name.endsWith(QLatin1Char(')'))) name.truncate(open);
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : patterns)
      if (p == QLatin1String("*.*")) p = QStringLiteral("*");
    filters << name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return filters;
}

QString AddFilesFilters() {
  return ToQtFilters(QLatin1String(kAddFilesFilterList)).join(QStringLiteral(";;"));
}

// "All Supported Formats": the entry before the last.
QString AddFilesInitialFilter() {
  const QStringList filters = ToQtFilters(QLatin1String(kAddFilesFilterList));
  return filters.at(filters.size() - 2);
}
