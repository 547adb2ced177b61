// Light and dark: the program follows the desktop's preference with its own dark palette where
// Qt's is light, goes back when the preference does, and its shipped toolbar pictures stay
// visible on either.
#include <QApplication>
#include <QImage>
#include <QProxyStyle>
#include <QStyle>

#include "app/color_scheme.h"
#include "app/program_files.h"
#include "tests/support/app_test_main.h"

namespace {

// The mean lightness of a picture's opaque pixels.
int InkLightness(const QIcon& icon) {
  const QImage image = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
  long long sum = 0, count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.alpha() < 200) continue;
      sum += c.lightness();
      ++count;
    }
  return count == 0 ? -1 : int(sum / count);
}

}  // namespace

class ColorSchemeTest : public QObject {
  Q_OBJECT

 private slots:
  void darkPreferenceSwitchesAndBack() {
    QVERIFY(!PaletteIsDark(QApplication::palette()));  // Qt's own palette here is light
    const QColor lightWindow = QApplication::palette().color(QPalette::Window);
    const QString style = QApplication::style()->name();
    // The gear is drawn in the strokes alone: dark on a light palette, light on a dark one.
    const QIcon gear = ToolbarIcon("tessaly-test-no-such-theme-icon", "settings");
    const int lightInk = InkLightness(gear);
    QVERIFY2(lightInk >= 0 && lightInk < 110, qPrintable(QString::number(lightInk)));

    ColorSchemeFollower follower;
    follower.Apply(ColorScheme::Dark);
    QVERIFY(follower.Switched());
    QVERIFY(PaletteIsDark(QApplication::palette()));
    QVERIFY(qobject_cast<QProxyStyle*>(QApplication::style()) != nullptr);  // Fusion, outlined
    const int darkInk = InkLightness(gear);  // the same icon object, drawn anew
    QVERIFY2(darkInk > 170, qPrintable(QString::number(darkInk)));

    follower.Apply(ColorScheme::Dark);  // a repeated answer changes nothing
    QVERIFY(PaletteIsDark(QApplication::palette()));

    follower.Apply(ColorScheme::NoPreference);
    QVERIFY(!follower.Switched());
    QCOMPARE(QApplication::palette().color(QPalette::Window), lightWindow);
    QCOMPARE(QApplication::style()->name(), style);
    QCOMPARE(InkLightness(gear), lightInk);
  }

  // A palette that is already dark (the desktop's own dark theme) is left as it is.
  void aDarkDesktopPaletteStays() {
    const QPalette before = QApplication::palette();
    QPalette theirs = DarkPalette();
    theirs.setColor(QPalette::Window, QColor(20, 40, 30));
    QApplication::setPalette(theirs);
    ColorSchemeFollower follower;
    follower.Apply(ColorScheme::Dark);
    QVERIFY(!follower.Switched());
    QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(20, 40, 30));
    QApplication::setPalette(before);
  }

  void environmentPreference() {
    const QByteArray saved = qgetenv("GTK_THEME");
    qputenv("GTK_THEME", "Adwaita:dark");
    QCOMPARE(ColorSchemeFromEnvironment(), ColorScheme::Dark);
    qputenv("GTK_THEME", "Adwaita");
    QCOMPARE(ColorSchemeFromEnvironment(), ColorScheme::NoPreference);
    if (saved.isNull()) qunsetenv("GTK_THEME");
    else qputenv("GTK_THEME", saved);
  }
};

TESSALY_QT_TEST_MAIN(ColorSchemeTest)
#include "test_color_scheme.moc"
