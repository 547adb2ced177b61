// What a keyboard-only user and assistive technology get: every control has a name, Tab
// visits the controls in the order they are seen, and every action is in a menu.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QSet>
#include <QTabBar>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>

#include "app/about_box.h"
#include "app/convert_form.h"
#include "app/file_list.h"
#include "app/main_form.h"
#include "dialogs/effect_dialogs.h"
#include "app/preview_pane.h"
#include "app/settings_page.h"
#include "tests/support/app_test_main.h"

class TestKeyboardReach : public QObject {
  Q_OBJECT
 private slots:
  // Tab from the page's tab: the controls it stops at, with their accessible names.
  static QList<QWidget*> TabChain(TMainForm& form) {
    QList<QWidget*> chain;
    QWidget* w = form.Pages()->tabBar();
    for (int i = 0; i < 400; ++i) {
      w = w->nextInFocusChain();
      if (w == form.Pages()->tabBar() || w == form.Pages()) break;
      if (w->isVisible() && (w->focusPolicy() & Qt::TabFocus) && form.isAncestorOf(w)) chain << w;
    }
    return chain;
  }

  void everyControlHasANameAndTabFollowsTheEye() {
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (int page = 0; page < 2; ++page) {
      form.Pages()->setCurrentIndex(page);
      const QList<QWidget*> chain = TabChain(form);
      QVERIFY(chain.size() >= (page == 0 ? 1 : 20));
      for (QWidget* w : chain) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        QVERIFY2(a != nullptr && !a->text(QAccessible::Name).isEmpty(),
                 qPrintable(w->metaObject()->className() + QStringLiteral(" ") + w->objectName()));
      }
    }
    // The Settings page: the left column top to bottom (the same-filename choice above the
    // joining), then the right column, then the effect list, then the buttons below it.
    const QList<QWidget*> chain = TabChain(form);
    QStringList names;
    for (QWidget* w : chain) names << w->objectName();
    const QStringList seen = {"OutputTypeCombo",        "OutputDirectoryEdit",   "SameFilenameItem0",
                              "JoinTypeRadioItem0",     "LoopForeverCheck",      "GIFCompRadioItem0",
                              "TifCompRadioItem0",      "IncludeSubfoldersCheck", "WebpLosslessCheck",
                              "EffectList",             "ResetDefaultsButton",   "SaveDefaultButton"};
    int last = -1;
    for (const QString& name : seen) {
      const int at = int(names.indexOf(name));
      QVERIFY2(at > last, qPrintable(name + " is out of order: " + names.join(' ')));
      last = at;
    }
    QCOMPARE(names.last(), QStringLiteral("SaveDefaultButton"));
  }

  // F4 and Ctrl+Tab change the page; F4 takes the keyboard to the page's first control.
  void pageKeys() {
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.Files()->setFocus();
    QTRY_VERIFY(form.Files()->hasFocus());
    QTest::keyClick(form.Files(), Qt::Key_F4);
    QCOMPARE(form.Pages()->currentIndex(), 1);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("OutputTypeCombo"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(form.Pages()->currentIndex(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(form.Pages()->currentIndex(), 1);
    QVERIFY(form.Action("SettingsAction")->isChecked());
  }

  // Every action is in a menu (the menus open from the keyboard) or has a key.
  void everyActionCanBeReachedByKeyboard() {
    TMainForm form;
    QSet<QAction*> inMenus;
    QList<QMenu*> menus;
    for (QAction* a : form.menuBar()->actions())
      if (a->menu() != nullptr) menus << a->menu();
    while (!menus.isEmpty()) {
      QMenu* menu = menus.takeFirst();
      for (QAction* a : menu->actions()) {
        inMenus.insert(a);
        if (a->menu() != nullptr) menus << a->menu();
      }
    }
    for (QAction* a : form.findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (a->isSeparator() || a->objectName().isEmpty()) continue;
      QVERIFY2(inMenus.contains(a) || !a->shortcuts().isEmpty(), qPrintable(a->objectName()));
    }
  }

  // Every dialog's title shows whole in its title bar: no program name is added to it, and it
  // is narrower than the dialog less room for the bar's icon and three buttons.
  void dialogTitlesShowWhole() {
    QVERIFY(QGuiApplication::applicationDisplayName() == QGuiApplication::applicationName());
    TMainForm form;
    EffectDialogs dialogs(&form);
    form.SetEffectDialogs(&dialogs);
    TAboutBox about(&form);
    QList<QDialog*> all{&about, form.ConvertForm()};
    for (EffectDialog* d : dialogs.All()) all << d;
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    for (QDialog* d : all) {
      d->show();  // as it opens: its layout has set its size
      QVERIFY(QTest::qWaitForWindowExposed(d));
      const int width = d->width();
      d->hide();
      QVERIFY2(metrics.horizontalAdvance(d->windowTitle()) + 4 * 32 <= width,
               qPrintable(QStringLiteral("%1: \"%2\" in %3 pixels")
                              .arg(d->objectName(), d->windowTitle())
                              .arg(width)));
    }
  }

  // The status panels are named by what they show.
  void statusPanelsAreNamedByTheirText() {
    TMainForm form;
    QCOMPARE(form.ItemsPanel()->accessibleName(), QStringLiteral("Items: 0"));
    form.AppendDropped({"/p/a.png", "/p/b.png"});
    QCOMPARE(form.ItemsPanel()->accessibleName(), QStringLiteral("Items: 2"));
    emit form.Preview()->zoomTextChanged(QStringLiteral("Zoom: 25%"));
    QCOMPARE(form.ZoomPanel()->text(), QStringLiteral("Zoom: 25%"));
    QCOMPARE(form.ZoomPanel()->accessibleName(), QStringLiteral("Zoom: 25%"));
  }
};

TESSALY_QT_TEST_MAIN(TestKeyboardReach)
#include "test_keyboard_reach.moc"
