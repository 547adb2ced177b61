// The effect list: its rows, Item Settings following the selection by mouse and keyboard, the
// moves, opening the dialogs, and the chain that a conversion gets from it.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QPushButton>
#include <functional>

#include "convert/effect_chain.h"
#include "dialogs/effect_dialogs.h"
#include "convert/effect_table.h"
#include "app/effect_list_panel.h"
#include "tests/support/scripted_prompts.h"

Q_DECLARE_METATYPE(EffectKind)
Q_DECLARE_METATYPE(std::function<void(ConversionSettings&)>)

namespace {

using E = EffectKind;

void ClickRow(QListWidget* list, int row) {
  QRect rect = list->visualItemRect(list->item(row));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// A double-click as the user makes it: the first click selects, the second opens.
void DoubleClickRow(QListWidget* list, int row) {
  QPoint at = list->visualItemRect(list->item(row)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

int RowOf(const EffectListPanel& panel, EffectKind kind) {
  auto rows = panel.Rows();
  for (size_t r = 0; r < rows.size(); ++r)
    if (rows[r].kind == kind) return int(r);
  return -1;
}

// Puts the effect's row at `row`, with Move Up and Move Down as the user would.
void MoveTo(EffectListPanel& panel, EffectKind kind, int row) {
  panel.EffectList()->setCurrentRow(RowOf(panel, kind));
  while (RowOf(panel, kind) > row) panel.SettingsUpAction()->trigger();
  while (RowOf(panel, kind) < row) panel.SettingsDownAction()->trigger();
}

// Answers each modal dialog the code under test opens, from the event loop it runs: OK when
// `accept` is set, else Cancel; `opened` records their object names.
class ModalAnswerer {
 public:
  bool accept = false;
  QStringList opened;
  ModalAnswerer() {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        opened << modal->objectName();
        if (accept)
          modal->findChild<QPushButton*>("OKButton")->click();
        else
          modal->reject();
      }
    });
    timer_.start();
  }

 private:
  QTimer timer_;
};

void Check(EffectListPanel& panel, EffectKind kind, bool on) {
  panel.EffectList()->item(RowOf(panel, kind))->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

}  // namespace

class EffectListPanelTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { qRegisterMetaType<EffectKind>(); }

  void startsInEffectOrderUncheckedWithItemSettingsOff() {
    EffectListPanel panel;
    const QStringList captions = {
        "Resize",    "Flip",      "Mirror", "BPP",    "Rotate",   "Crop",     "Thumbnail",
        "Add Text",  "Repair",    "Adjust RGB", "Gamma", "Median", "Dilate",  "Erode",
        "Light",     "Colorize",  "Threshold",  "Negative", "Grayscale", "Dither",
        "Sharpen",   "Watermark", "Canvas",     "Auto Levels", "Normalize", "Blur", "Trim"};
    QListWidget* list = panel.EffectList();
    QCOMPARE(list->count(), EffectKindCount);
    for (int r = 0; r < EffectKindCount; ++r) {
      QCOMPARE(list->item(r)->text(), captions[r]);
      QCOMPARE(panel.Rows()[size_t(r)], (EffectListPanel::Row{EffectKind(r), false}));
    }
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(list->selectedItems().isEmpty());
    QVERIFY(!panel.SetSettingsAction()->isEnabled());
    auto* heading = panel.findChild<QLabel*>("EffectsLabel");
    QCOMPARE(heading->text(), QString("Effe&cts"));  // shown "Effects", Alt+C to the list
    QCOMPARE(heading->buddy(), static_cast<QWidget*>(panel.EffectList()));
    QCOMPARE(panel.findChild<QLabel*>("HasSettingsLabel")->text(),
             QString("Space: on or off; Enter or F2: settings"));
    QCOMPARE(panel.SettingsUpAction()->objectName(), QString("SettingsUpAction"));
    QCOMPARE(panel.SettingsDownAction()->toolTip(),
             QString("Move selected effect down one position"));
    QCOMPARE(panel.SetSettingsAction()->text(), QString("Item Settings"));
  }

  void itemSettingsFollowsMouseAndKeyboard() {
    EffectListPanel panel;
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QListWidget* list = panel.EffectList();
    QAction* settings = panel.SetSettingsAction();
    ClickRow(list, int(E::Flip));
    QVERIFY(!settings->isEnabled());
    ClickRow(list, int(E::Gamma));
    QVERIFY(settings->isEnabled());
    ClickRow(list, int(E::Dither));
    QVERIFY(!settings->isEnabled());
    // The keyboard: up from Dither to Grayscale (none), up twice more to Threshold (has one).
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(list->currentRow(), int(E::Grayscale));
    QVERIFY(!settings->isEnabled());
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(list->currentRow(), int(E::Threshold));
    QVERIFY(settings->isEnabled());
    // Space checks the row without touching the selection or Item Settings.
    QTest::keyClick(list, Qt::Key_Space);
    QVERIFY(panel.Rows()[size_t(E::Threshold)].checked);
    QVERIFY(settings->isEnabled());
  }

  void movesCarryTheCheckMarkAndTheSelection() {
    EffectListPanel panel;
    Check(panel, E::Rotate, true);
    panel.EffectList()->setCurrentRow(int(E::Rotate));
    QVERIFY(panel.SetSettingsAction()->isEnabled());
    for (int i = 0; i < 4; ++i) panel.SettingsUpAction()->trigger();
    QCOMPARE(panel.Rows()[0], (EffectListPanel::Row{E::Rotate, true}));
    QCOMPARE(panel.Rows()[1], (EffectListPanel::Row{E::Resize, false}));
    QCOMPARE(panel.Rows()[4], (EffectListPanel::Row{E::Bpp, false}));
    QCOMPARE(panel.EffectList()->currentRow(), 0);
    QVERIFY(panel.EffectList()->currentItem()->isSelected());
    QVERIFY(panel.SetSettingsAction()->isEnabled());

    // Up on the first row and down on the last do nothing; the selection stays.
    auto before = panel.Rows();
    panel.SettingsUpAction()->trigger();
    QCOMPARE(panel.Rows(), before);
    QCOMPARE(panel.EffectList()->currentRow(), 0);
    panel.EffectList()->setCurrentRow(EffectKindCount - 1);
    panel.SettingsDownAction()->trigger();
    QCOMPARE(panel.Rows(), before);
    QCOMPARE(panel.EffectList()->currentRow(), EffectKindCount - 1);

    // With no row selected the moves do nothing.
    panel.EffectList()->clearSelection();
    panel.SettingsUpAction()->trigger();
    QCOMPARE(panel.Rows(), before);
  }

  void doubleClickAndItemSettingsAskForTheDialog() {
    EffectListPanel panel;
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QSignalSpy requested(&panel, &EffectListPanel::SettingsRequested);
    QListWidget* list = panel.EffectList();
    DoubleClickRow(list, int(E::Dither));
    QCOMPARE(requested.count(), 0);
    DoubleClickRow(list, int(E::Gamma));
    QCOMPARE(requested.count(), 1);
    QCOMPARE(requested.takeFirst().at(0).value<EffectKind>(), E::Gamma);
    list->setCurrentRow(int(E::Crop));
    panel.SetSettingsAction()->trigger();
    QCOMPARE(requested.count(), 1);
    QCOMPARE(requested.takeFirst().at(0).value<EffectKind>(), E::Crop);
  }

  void itemSettingsOpensTheEffectsDialog() {
    ScriptedPrompts prompts;
    EffectListPanel panel;
    EffectDialogs dialogs(&panel);
    // Set twice (the window may hand them over again): a row still opens one dialog once.
    panel.SetDialogs(&dialogs);
    panel.SetDialogs(&dialogs);
    panel.EffectList()->setCurrentRow(int(E::Gamma));
    ModalAnswerer answerer;
    panel.SetSettingsAction()->trigger();
    QCOMPARE(answerer.opened, QStringList{"TGammaForm"});
  }

  // Each row says its values in words, from its dialog's held values as they are now: the
  // main value and the number boxes always, other values where they differ from the factory's,
  // a check when it is on, nothing a rule disables.
  void rowTextsOfEveryEffect_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<std::function<void(ConversionSettings&)>>("change");
    QTest::addColumn<QString>("text");
    auto none = [](ConversionSettings&) {};
    QTest::newRow("resize") << int(E::Resize) << std::function<void(ConversionSettings&)>(none)
                            << "Resize — Both 100 × 100";
    QTest::newRow("resize fit") << int(E::Resize)
                                << std::function<void(ConversionSettings&)>([](ConversionSettings& s) {
                                     s.ResizeMode = ResizeKind::Fit;
                                     s.ResizeWidth = s.ResizeHeight = 1600;
                                     s.ResizeKernel = 5;
                                   })
                                << "Resize — Fit inside 1600 × 1600, Lanczos";
    QTest::newRow("resize percent") << int(E::Resize)
                                    << std::function<void(ConversionSettings&)>([](ConversionSettings& s) {
                                         s.ResizeMode = ResizeKind::Percent;
                                         s.ResizeWidth = 50;
                                         s.ResizeHeight = 25;
                                         s.ResizeShrinkOnly = true;
                                       })
                                    << "Resize — Percent 50% × 25%, Only shrink larger pictures";
    QTest::newRow("resize by height") << int(E::Resize)
                                      << std::function<void(ConversionSettings&)>([](ConversionSettings& s) {
                                           s.ResizeMode = ResizeKind::ByHeight;
                                           s.ResizeHeight = 900;
                                         })
                                      << "Resize — Y 900 high";
    QTest::newRow("flip") << int(E::Flip) << std::function<void(ConversionSettings&)>(none) << "Flip";
    QTest::newRow("bpp") << int(E::Bpp)
                         << std::function<void(ConversionSettings&)>([](ConversionSettings& s) { s.ReduceBpp = 2; })
                         << "BPP — 8 bpp";
    QTest::newRow("rotate") << int(E::Rotate) << std::function<void(ConversionSettings&)>(none)
                            << "Rotate — 90°";
    QTest::newRow("rotate kept size") << int(E::Rotate)
                                      << std::function<void(ConversionSettings&)>([](ConversionSettings& s) {
                                           s.RotateDegrees = -45;
                                           s.RotateKeepOriginalSize = true;
                                           s.RotateBackgroundColor = 0x0000FF;
                                         })
                                      << "Rotate — -45°, Background Color #FF0000, Keep Original Size";
    QTest::newRow("crop") << int(E::Crop) << std::function<void(ConversionSettings&)>(none)
                          << "Crop — Left 0, Top 0, Right 100, Bottom 100";
    QTest::newRow("thumbnail") << int(E::Thumbnail) << std::function<void(ConversionSettings&)>(none)
                               << "Thumbnail — 100 × 100";
    QTest::newRow("add text") << int(E::AddText)
                              << std::function<void(ConversionSettings&)>([](ConversionSettings& s) {
                                   s.TextText = "Holiday\nin the hills of the north";
                                 })
                              << "Add Text — “Holiday in the hills of…”, Position X 10, Position Y 10";
    QTest::newRow("gamma") << int(E::Gamma)
                           << std::function<void(ConversionSettings&)>([](ConversionSettings& s) { s.GammaGamma = 1.5; })
                           << "Gamma — 1.5";
    QTest::newRow("light") << int(E::Light) << std::function<void(ConversionSettings&)>(none)
                           << "Light — Brightness 0, Contrast 0%";
  }
  void rowTextsOfEveryEffect() {
    QFETCH(int, kind);
    QFETCH(std::function<void(ConversionSettings&)>, change);
    QFETCH(QString, text);
    EffectListPanel panel;
    EffectDialogs dialogs(&panel);
    panel.SetDialogs(&dialogs);
    ConversionSettings s = FactorySettings();
    change(s);
    dialogs.SetHeld(s);
    QListWidgetItem* item = panel.EffectList()->item(RowOf(panel, EffectKind(kind)));
    QCOMPARE(item->text(), text);
    QCOMPARE(item->data(Qt::AccessibleTextRole).toString(), text);
  }

  // Every effect with settings names at least one value; none without.
  void everyRowWithSettingsShowsValues() {
    EffectListPanel panel;
    EffectDialogs dialogs(&panel);
    panel.SetDialogs(&dialogs);
    dialogs.SetHeld(FactorySettings());
    for (const EffectInfo& info : EffectTable()) {
      const QString text = panel.EffectList()->item(RowOf(panel, info.kind))->text();
      QCOMPARE(text.contains(QStringLiteral(" — ")), info.dialogClass != nullptr && !info.params.empty() &&
                                                         text != QString::fromUtf8(info.dialogCaption));
    }
  }

  // Enter and F2 open the selected row's dialog; OK there ticks the row, Cancel leaves it.
  void enterAndF2OpenAndOkTicks() {
    ScriptedPrompts prompts;
    EffectListPanel panel;
    EffectDialogs dialogs(&panel);
    panel.SetDialogs(&dialogs);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QListWidget* list = panel.EffectList();
    list->setFocus();
    // The row with the focus frame, not selected (as after Tab into the list), is the one.
    list->setCurrentRow(RowOf(panel, E::Gamma), QItemSelectionModel::NoUpdate);
    QVERIFY(list->selectedItems().isEmpty());
    ModalAnswerer answerer;
    QStringList& opened = answerer.opened;
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(opened, QStringList{"TGammaForm"});
    QVERIFY(!panel.Rows()[size_t(RowOf(panel, E::Gamma))].checked);
    answerer.accept = true;
    panel.activateWindow();
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    QTest::keyClick(list, Qt::Key_F2);
    QCOMPARE(opened, QStringList({"TGammaForm", "TGammaForm"}));
    QVERIFY(panel.Rows()[size_t(RowOf(panel, E::Gamma))].checked);
    // A row without settings opens nothing.
    list->setCurrentRow(RowOf(panel, E::Flip));
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(opened.size(), 2);
  }

  // A row dragged to a new place (the list moves it through its model) keeps its effect and
  // check mark, and the chain follows.
  void rowsDragToNewPlaces() {
    EffectListPanel panel;
    QListWidget* list = panel.EffectList();
    QVERIFY(list->dragDropMode() == QAbstractItemView::InternalMove);
    Check(panel, E::Crop, true);
    QVERIFY(list->model()->moveRow(QModelIndex(), RowOf(panel, E::Crop), QModelIndex(), 0));
    QCOMPARE(panel.Rows()[0], (EffectListPanel::Row{E::Crop, true}));
    QCOMPARE(panel.Rows()[1], (EffectListPanel::Row{E::Resize, false}));
    ConversionSettings s;
    panel.FillChain(s);
    QCOMPARE(EffectRows(s)[0], E::Crop);
  }

  // The rows become Do and Place of the record; the run applies the checked effects in row order
  // and leaves the unchecked ones out.
  void chainReachesTheRunInRowOrder() {
    EffectListPanel panel;
    EffectDialogs dialogs;
    ConversionSettings held;
    held.CropLeft = 0, held.CropTop = 0, held.CropRight = 2, held.CropBottom = 2;
    held.ResizeMode = ResizeKind::Both, held.ResizeWidth = 10, held.ResizeHeight = 10;
    held.ThumbWidth = 50, held.ThumbHeight = 50;
    dialogs.SetHeld(held);

    // What a start of a conversion fills, and the size of a 6 x 4 picture after the chain.
    ConversionSettings s;
    auto run = [&] {
      s = ConversionSettings();
      s.Do[int(E::Negative)] = true;  // a left-over from an earlier run
      panel.FillChain(s);
      dialogs.CopyHeldTo(s);
      Image image(6, 4, 24, ImageFormat::Bmp);
      ApplyEffects(s, image);
      return QSize(image.Width(), image.Height());
    };

    Check(panel, E::Resize, true);
    Check(panel, E::Crop, true);
    MoveTo(panel, E::Resize, 7);
    MoveTo(panel, E::Crop, 3);
    QCOMPARE(run(), QSize(10, 10));  // crop to 2 x 2, then resize to 10 x 10
    QCOMPARE(s.Place[int(E::Crop)], 3);
    QCOMPARE(s.Place[int(E::Resize)], 7);
    QCOMPARE(s.EffectCount, EffectKindCount);
    for (int k = 0; k < EffectKindCount; ++k)
      QCOMPARE(s.Do[k], k == int(E::Resize) || k == int(E::Crop));

    MoveTo(panel, E::Resize, 0);
    QCOMPARE(run(), QSize(2, 2));  // resize first, then crop
    QCOMPARE(s.Place[int(E::Resize)], 0);

    Check(panel, E::Resize, false);
    QCOMPARE(run(), QSize(2, 2));
    QVERIFY(!s.Do[int(E::Resize)]);
    // The unchecked Thumbnail (50 x 50) never ran.
  }

  void showChainRebuildsTheRowsWithNothingSelected() {
    EffectListPanel panel;
    ConversionSettings s;
    SetEffectRows(s, {E::Dither, E::Rotate, E::Resize, E::Flip, E::Mirror, E::Bpp, E::Crop,
                      E::Thumbnail, E::AddText, E::Repair, E::AdjustRgb, E::Gamma, E::Median,
                      E::Dilate, E::Erode, E::Light, E::Colorize, E::Threshold, E::Negative,
                      E::Grayscale});
    s.Do[int(E::Rotate)] = true;
    s.Do[int(E::Dither)] = true;
    panel.EffectList()->setCurrentRow(int(E::Gamma));
    panel.ShowChain(s);
    QCOMPARE(panel.Rows()[0], (EffectListPanel::Row{E::Dither, true}));
    QCOMPARE(panel.Rows()[1], (EffectListPanel::Row{E::Rotate, true}));
    QCOMPARE(panel.Rows()[2], (EffectListPanel::Row{E::Resize, false}));
    QCOMPARE(panel.EffectList()->item(1)->text(), QString("Rotate"));  // no dialogs: no values
    QVERIFY(panel.EffectList()->selectedItems().isEmpty());
    // Nothing is selected, so there is nothing for Item Settings to open.
    QVERIFY(!panel.SetSettingsAction()->isEnabled());

    ConversionSettings back;
    panel.FillChain(back);
    QCOMPARE(EffectRows(back), EffectRows(s));

    panel.Clear();
    panel.AppendRow(E::Gamma, true);
    QCOMPARE(panel.Rows(), (std::vector<EffectListPanel::Row>{{E::Gamma, true}}));
    panel.FillChain(back);
    QCOMPARE(back.EffectCount, 1);
  }
};

QTEST_MAIN(EffectListPanelTest)
#include "test_effect_list_panel.moc"
