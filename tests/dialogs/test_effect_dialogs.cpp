// The fifteen effect dialogs: every declared parameter has its control, held values go into the
// controls and back, OK checks the typed numbers, Cancel keeps nothing, the enabling rules, the
// colours, Gamma in the user's number format and the Add Text font.
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <variant>

#include "convert/stored_defaults.h"
#include "dialogs/effect_dialogs.h"
#include "dialogs/number_box.h"
#include "dialogs/text_dialog.h"
#include "tests/support/scripted_prompts.h"

Q_DECLARE_METATYPE(EffectKind)

namespace {

using E = EffectKind;

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

QString Q(const char* text) { return QString::fromUtf8(text); }

template <class T>
T* Child(QWidget* dialog, const QString& name) {
  return dialog->findChild<T*>(name);
}

NumberBox* Box(QWidget* dialog, const char* name) { return Child<NumberBox>(dialog, Q(name)); }

void ClickOK(QWidget* dialog) { Child<QPushButton>(dialog, "OKButton")->click(); }
void ClickCancel(QWidget* dialog) { Child<QPushButton>(dialog, "CancelButton")->click(); }

// Opens the dialog without blocking: held values into the controls, then shown.
void Open(EffectDialog* dialog) {
  dialog->FormActivate();
  dialog->show();
}

QRadioButton* Radio(QWidget* dialog, const char* group, const char* text) {
  for (QRadioButton* radio : Child<QGroupBox>(dialog, Q(group))->findChildren<QRadioButton*>())
    if (radio->text() == Q(text)) return radio;
  return nullptr;
}

// A value different from the start-up one for every parameter (the window-text colour of the
// font is kept: it is the one system colour and must survive as it is).
void Change(const EffectParam& p, ConversionSettings& s) {
  std::visit(Overloaded{
                 [&](int* v) {
                   // Lists: the last item, far from the first.
                   if (p.choices != nullptr) *v = int(p.choices->size()) - 1;
                   else *v += 7;
                 },
                 [&](bool* v) { *v = !*v; },
                 [&](uint32_t* v) {
                   if (*v != ColorWindowText) *v ^= 0x00123456;
                 },
                 [&](double* v) { *v = 0.25; },
                 [&](std::string* v) {
                   *v = p.controlKind == ControlKind::Font ? "DejaVu Serif" : "Größe 1";
                 },
                 [](auto*) {},  // kinds of the general settings only
             },
             p.field(s));
}

bool SameField(const EffectParam& p, ConversionSettings& a, ConversionSettings& b) {
  FieldRef fb = p.field(b);
  return std::visit(
      [&](auto* va) { return *va == *std::get<std::remove_pointer_t<decltype(va)>*>(fb); },
      p.field(a));
}

}  // namespace

class EffectDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { qRegisterMetaType<EffectKind>(); }
  void cleanup() { QLocale::setDefault(QLocale::c()); }

  // Every declared parameter has a control of its kind with its object name, label, arrows and
  // items, and every control of a dialog is a declared one.
  void everyDeclaredParameterHasItsControl() {
    EffectDialogs dialogs;
    std::vector<EffectKind> order;
    for (EffectDialog* d : dialogs.All()) order.push_back(d->Info().kind);
    QCOMPARE(order.size(), size_t(22));
    QVERIFY(std::is_sorted(order.begin(), order.end()));
    for (const EffectInfo& info : EffectTable()) {
      EffectDialog* d = dialogs.Dialog(info.kind);
      if (info.dialogClass == nullptr) {
        QVERIFY2(d == nullptr, info.name);
        continue;
      }
      QVERIFY2(d != nullptr, info.name);
      QCOMPARE(d->objectName(), Q(info.dialogClass));
      QCOMPARE(d->windowTitle(), Q(info.dialogCaption));
      QStringList declared;
      for (const EffectParam& p : info.params) {
        if (p.control == nullptr) continue;
        const QString name = Q(p.control), label = Q(p.label);
        declared << name;
        const QByteArray where = QByteArray(info.dialogClass) + " " + p.control;
        QLabel* shownLabel = Child<QLabel>(d, name + "Label");
        switch (p.controlKind) {
          case ControlKind::NumberBox: {
            NumberBox* box = Child<NumberBox>(d, name);
            QVERIFY2(box != nullptr, where);
            QCOMPARE(box->Edit()->accessibleName(), label);
            QCOMPARE(box->ArrowMin(), p.arrows.min);
            QCOMPARE(box->ArrowMax(), p.arrows.max);
            QCOMPARE(box->NumberKind() == NumberBox::Kind::Real, p.kind == ParamKind::Real);
            QVERIFY2(shownLabel != nullptr && shownLabel->text() == label, where);
            break;
          }
          case ControlKind::Check: {
            QCheckBox* check = Child<QCheckBox>(d, name);
            QVERIFY2(check != nullptr && check->text() == label, where);
            break;
          }
          case ControlKind::DropDown: {
            QComboBox* list = Child<QComboBox>(d, name);
            QVERIFY2(list != nullptr, where);
            QCOMPARE(list->accessibleName(), label);
            QVERIFY2(shownLabel != nullptr && shownLabel->text() == label, where);
            QStringList items;
            for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
            QStringList expected;
            for (const std::string& item : *p.choices) expected << QString::fromStdString(item);
            QCOMPARE(items, expected);
            break;
          }
          case ControlKind::RadioGroup: {
            QGroupBox* group = Child<QGroupBox>(d, name);
            QVERIFY2(group != nullptr && group->title() == label, where);
            QStringList items;
            for (QRadioButton* radio : group->findChildren<QRadioButton*>()) items << radio->text();
            QStringList expected;
            for (const std::string& item : *p.choices) expected << QString::fromStdString(item);
            QCOMPARE(items, expected);
            QCOMPARE(static_cast<QGridLayout*>(group->layout())->columnCount(), p.columns);
            break;
          }
          case ControlKind::Colour: {
            QVERIFY2(Child<ColorSwatch>(d, name) != nullptr, where);
            QPushButton* button = Child<QPushButton>(d, "ColorButton");
            QVERIFY2(button != nullptr && button->text() == "Color", where);
            QVERIFY2(label.isEmpty() || (shownLabel != nullptr && shownLabel->text() == label),
                     where);
            break;
          }
          case ControlKind::Text: {
            QLineEdit* text = Child<QLineEdit>(d, name);
            QVERIFY2(text != nullptr && text->accessibleName() == label, where);
            QVERIFY2(shownLabel != nullptr && shownLabel->text() == label, where);
            break;
          }
          case ControlKind::Font: {
            QPushButton* button = Child<QPushButton>(d, name);
            QVERIFY2(button != nullptr && button->text() == label, where);
            break;
          }
        }
      }
      // Nothing in the dialog that the table does not declare.
      for (QWidget* w : d->findChildren<QWidget*>()) {
        bool control = qobject_cast<NumberBox*>(w) || qobject_cast<QCheckBox*>(w) ||
                       qobject_cast<QComboBox*>(w) || qobject_cast<ColorSwatch*>(w) ||
                       (qobject_cast<QLineEdit*>(w) && !qobject_cast<NumberBox*>(w->parent()) &&
                        !qobject_cast<QComboBox*>(w->parent()));
        if (control) QVERIFY2(declared.contains(w->objectName()), qPrintable(w->objectName()));
      }
    }
  }

  // The start-up values as the dialogs first show them.
  void startUpValuesShown_data() {
    QTest::addColumn<EffectKind>("kind");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Resize width") << E::Resize << "WidthEditbox" << "100";
    QTest::newRow("Rotate degrees") << E::Rotate << "DegreesEditbox" << "90";
    QTest::newRow("Crop right") << E::Crop << "RightEditbox" << "100";
    QTest::newRow("Add Text X") << E::AddText << "PosXEdit" << "10";
    QTest::newRow("Add Text opacity") << E::AddText << "OpacityEdit" << "50";
    QTest::newRow("Repair iterations") << E::Repair << "NiterationsEditbox" << "1";
    QTest::newRow("Gamma in its shortest form") << E::Gamma << "GammaEditbox" << "1";
    QTest::newRow("Light brightness") << E::Light << "BrightnessEdit" << "0";
    QTest::newRow("Threshold level") << E::Threshold << "LevelEdit" << "100";
  }
  void startUpValuesShown() {
    QFETCH(EffectKind, kind);
    QFETCH(QString, box);
    QFETCH(QString, shown);
    EffectDialogs dialogs;
    EffectDialog* d = dialogs.Dialog(kind);
    d->FormActivate();
    QCOMPARE(Child<NumberBox>(d, box)->Text(), shown);
  }

  void startUpChoicesShown() {
    EffectDialogs dialogs;
    EffectDialog* resize = dialogs.Dialog(E::Resize);
    resize->FormActivate();
    QVERIFY(Radio(resize, "ResizeRadio", "Both")->isChecked());
    QCOMPARE(Child<QComboBox>(resize, "ResizeTypeRadio")->currentText(), QString("Quadratic"));
    QCOMPARE(Child<QComboBox>(resize, "OverflowMethod")->currentText(), QString("Color"));
    EffectDialog* rotate = dialogs.Dialog(E::Rotate);
    rotate->FormActivate();
    QCOMPARE(Child<ColorSwatch>(rotate, "ColorShape")->Color(), QColor(Qt::white));
    QVERIFY(!Child<QCheckBox>(rotate, "OptimizeRightAnglesCheck")->isChecked());
    EffectDialog* bpp = dialogs.Dialog(E::Bpp);
    bpp->FormActivate();
    QVERIFY(Radio(bpp, "BitsPerPixel", "1 bpp")->isChecked());
  }

  // Every held value goes into its control, comes back through OK, out to the record, through
  // the stored defaults and into the dialogs of the next start.
  void heldValuesGoRoundTheControlsAndTheStore() {
    ScriptedPrompts prompts;
    EffectDialogs dialogs;
    ConversionSettings changed;
    for (const EffectInfo& info : EffectTable())
      for (const EffectParam& p : info.params) Change(p, changed);
    dialogs.SetHeld(changed);
    for (EffectDialog* d : dialogs.All()) {
      Open(d);
      ClickOK(d);
      QVERIFY2(d->result() == QDialog::Accepted && !d->isVisible(), d->Info().name);
    }
    QVERIFY(prompts.messages.isEmpty());
    ConversionSettings filled;
    filled.OutputType = "PNG";
    dialogs.CopyHeldTo(filled);
    QCOMPARE(filled.OutputType, std::string("PNG"));

    RegistryStore store, restarted;
    SaveStoredDefaults(filled, store);
    std::string error;
    QVERIFY(restarted.Parse(store.Serialize(), "store", error));
    ConversionSettings loaded;
    QVERIFY2(LoadStoredDefaults(restarted, loaded, MissingValues::Keep, error), error.c_str());
    EffectDialogs next;
    next.SetHeld(loaded);
    ConversionSettings again;
    next.CopyHeldTo(again);
    for (const EffectInfo& info : EffectTable())
      for (const EffectParam& p : info.params) {
        QVERIFY2(SameField(p, filled, changed), p.key);
        // The one value the store does not keep.
        if (p.storedName != nullptr) QVERIFY2(SameField(p, again, changed), p.key);
      }
  }

  // A refused box shows its text in the message, gets its held value back and keeps the dialog
  // open; everything read in the same OK stays held.
  void refusedNumberKeepsTheRestOfTheOK() {
    ScriptedPrompts prompts;
    EffectDialogs dialogs;
    EffectDialog* d = dialogs.Dialog(E::Rotate);
    Open(d);
    Child<QComboBox>(d, "OverflowMethod")->setCurrentText("Mirror");
    Child<QComboBox>(d, "RotateMethod")->setCurrentText("Lanczos");
    Child<QCheckBox>(d, "KeepOriginalSizeCheck")->setChecked(true);
    Box(d, "DegreesEditbox")->SetText("12a");
    ClickOK(d);
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0].text, QString("12a is not a valid number"));
    QCOMPARE(Box(d, "DegreesEditbox")->Text(), QString("90"));
    QVERIFY(d->isVisible());
    QCOMPARE(d->Held().RotateDegrees, 90);
    QCOMPARE(d->Held().RotateOverflow, 5);
    QCOMPARE(d->Held().RotateKernel, 5);
    QVERIFY(d->Held().RotateKeepOriginalSize);
    Box(d, "DegreesEditbox")->SetText("45");
    ClickOK(d);
    QVERIFY(!d->isVisible());
    QCOMPARE(d->result(), int(QDialog::Accepted));
    QCOMPARE(d->Held().RotateDegrees, 45);

    // Two refused boxes: both messages in reading order; the good box between them is held.
    prompts.messages.clear();
    EffectDialog* crop = dialogs.Dialog(E::Crop);
    Open(crop);
    Box(crop, "LeftEditbox")->SetText("x");
    Box(crop, "TopEditbox")->SetText("7");
    Box(crop, "BottomEditbox")->SetText("1e3");
    ClickOK(crop);
    QCOMPARE(prompts.messages.size(), 2);
    QCOMPARE(prompts.messages[0].text, QString("x is not a valid number"));
    QCOMPARE(prompts.messages[1].text, QString("1e3 is not a valid number"));
    QCOMPARE(crop->Held().CropTop, 7);
    QCOMPARE(Box(crop, "LeftEditbox")->Text(), QString("0"));
    QCOMPARE(Box(crop, "BottomEditbox")->Text(), QString("100"));
    QVERIFY(crop->isVisible());
  }

  // Typed numbers are held as typed, outside the arrows and the labels' ranges too; an empty box
  // keeps its value and does not stop OK.
  void typedNumbersAreHeldAsTyped_data() {
    QTest::addColumn<EffectKind>("kind");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shownAfter");
    QTest::newRow("Hue 500") << E::Colorize << "HueEdit" << "500" << "500";
    QTest::newRow("negative Red") << E::AdjustRgb << "RedEditbox" << "-20" << "-20";
    QTest::newRow("Degrees beyond 360") << E::Rotate << "DegreesEditbox" << "720" << "720";
    QTest::newRow("Gamma beyond its label") << E::Gamma << "GammaEditbox" << "7.5" << "7.5";
    QTest::newRow("cleared Crop right") << E::Crop << "RightEditbox" << "" << "100";
    QTest::newRow("cleared Gamma") << E::Gamma << "GammaEditbox" << "" << "1";
  }
  void typedNumbersAreHeldAsTyped() {
    QFETCH(EffectKind, kind);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, shownAfter);
    ScriptedPrompts prompts;
    EffectDialogs dialogs;
    EffectDialog* d = dialogs.Dialog(kind);
    Open(d);
    Child<NumberBox>(d, box)->SetText(typed);
    ClickOK(d);
    QVERIFY(prompts.messages.isEmpty());
    QVERIFY(!d->isVisible());
    Open(d);
    QCOMPARE(Child<NumberBox>(d, box)->Text(), shownAfter);
  }

  void cancelKeepsNothing() {
    ScriptedPrompts prompts;
    prompts.colors.push_back(QColor(Qt::red));
    EffectDialogs dialogs;
    EffectDialog* crop = dialogs.Dialog(E::Crop);
    Open(crop);
    Box(crop, "LeftEditbox")->SetText("5");
    Box(crop, "RightEditbox")->SetText("nonsense");
    ClickCancel(crop);
    QVERIFY(!crop->isVisible());
    QCOMPARE(crop->Held().CropLeft, 0);
    Open(crop);
    QCOMPARE(Box(crop, "LeftEditbox")->Text(), QString("0"));
    QCOMPARE(Box(crop, "RightEditbox")->Text(), QString("100"));
    QVERIFY(prompts.messages.isEmpty());

    EffectDialog* thumb = dialogs.Dialog(E::Thumbnail);
    Open(thumb);
    Child<QPushButton>(thumb, "ColorButton")->click();
    QCOMPARE(Child<ColorSwatch>(thumb, "ColorShape")->Color(), QColor(Qt::red));
    ClickCancel(thumb);
    QCOMPARE(thumb->Held().ThumbColor, ColorWhite);
    Open(thumb);
    QCOMPARE(Child<ColorSwatch>(thumb, "ColorShape")->Color(), QColor(Qt::white));
  }

  // The colour dialog opens with the swatch's colour; a confirmed colour fills the swatch and
  // is held on OK (red in the lowest byte); a cancelled one changes nothing.
  void colourButtons() {
    ScriptedPrompts prompts;
    prompts.colors = {QColor(255, 0, 0), std::nullopt};
    EffectDialogs dialogs;
    EffectDialog* d = dialogs.Dialog(E::Rotate);
    Open(d);
    QPushButton* button = Child<QPushButton>(d, "ColorButton");
    button->click();
    QCOMPARE(prompts.colorsAsked.value(0), QColor(Qt::white));
    button->click();
    QCOMPARE(prompts.colorsAsked.value(1), QColor(255, 0, 0));
    QCOMPARE(Child<ColorSwatch>(d, "ColorShape")->Color(), QColor(255, 0, 0));
    QCOMPARE(d->Held().RotateBackgroundColor, ColorWhite);
    ClickOK(d);
    QCOMPARE(d->Held().RotateBackgroundColor, uint32_t(0x000000FF));
  }

  void resizeModeRule() {
    EffectDialogs dialogs;
    EffectDialog* d = dialogs.Dialog(E::Resize);
    ConversionSettings s;
    s.ResizeMode = ResizeKind::ByHeight;  // "Y (X - Auto)"
    d->SetHeld(s);
    Open(d);
    QVERIFY(Radio(d, "ResizeRadio", "Y (X - Auto)")->isChecked());
    auto enabled = [&](const char* box) {
      return Box(d, box)->isEnabled() && Child<QLabel>(d, Q(box) + "Label")->isEnabled() &&
             Box(d, box)->UpArrow()->isEnabled();
    };
    QVERIFY(!enabled("WidthEditbox"));
    QVERIFY(enabled("HeightEditbox"));
    Radio(d, "ResizeRadio", "X (Y - Auto)")->click();
    QVERIFY(enabled("WidthEditbox"));
    QVERIFY(!enabled("HeightEditbox"));
    Radio(d, "ResizeRadio", "Both")->click();
    QVERIFY(enabled("WidthEditbox"));
    QVERIFY(enabled("HeightEditbox"));
    // The box and the percentages use both sides; percentages step up to a hundredfold.
    QCOMPARE(Box(d, "WidthEditbox")->ArrowMax(), 32000);
    for (const char* mode : {"Fit inside (keep aspect)", "Percent"}) {
      Radio(d, "ResizeRadio", mode)->click();
      QVERIFY2(enabled("WidthEditbox") && enabled("HeightEditbox"), mode);
    }
    QCOMPARE(Box(d, "WidthEditbox")->ArrowMax(), 10000);
    QCOMPARE(Box(d, "HeightEditbox")->ArrowMax(), 10000);
    QCheckBox* shrink = Child<QCheckBox>(d, "ShrinkOnlyCheck");
    QVERIFY(shrink != nullptr && shrink->isEnabled() && !shrink->isChecked());
    QCOMPARE(shrink->accessibleName(), QString("Only shrink larger pictures"));
    // Cancel: the next opening shows the held mode and its rule again.
    ClickCancel(d);
    Open(d);
    QVERIFY(!enabled("WidthEditbox"));
    QCOMPARE(Box(d, "WidthEditbox")->ArrowMax(), 32000);
    QVERIFY(Child<QComboBox>(d, "ResizeTypeRadio")->isEnabled());
    // OK keeps the new mode and the flag.
    Radio(d, "ResizeRadio", "Percent")->click();
    shrink->click();
    ClickOK(d);
    QCOMPARE(d->Held().ResizeMode, ResizeKind::Percent);
    QVERIFY(d->Held().ResizeShrinkOnly);
  }

  void thresholdOptimalRule() {
    EffectDialogs dialogs;
    EffectDialog* d = dialogs.Dialog(E::Threshold);
    Open(d);
    QCheckBox* optimal = Child<QCheckBox>(d, "OptimalCheck");
    QVERIFY(optimal->isChecked());
    QCOMPARE(Box(d, "LevelEdit")->Text(), QString("100"));
    QVERIFY(!Box(d, "LevelEdit")->isEnabled());
    QVERIFY(!Child<QLabel>(d, "LevelEditLabel")->isEnabled());
    optimal->click();
    QVERIFY(Box(d, "LevelEdit")->isEnabled());
    ClickOK(d);
    QVERIFY(!d->Held().ThresholdOptimal);
    Open(d);
    QVERIFY(Box(d, "LevelEdit")->isEnabled());
  }

  // Gamma is read in the user's number format and shown in its shortest form.
  void gammaInTheUsersNumberFormat_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("held");
    QTest::addColumn<QString>("shownAfter");
    QTest::newRow("point") << "en_US" << "0.5" << true << 0.5 << "0.5";
    QTest::newRow("comma") << "de_DE" << "0,5" << true << 0.5 << "0,5";
    QTest::newRow("point in a comma locale") << "de_DE" << "0.5" << false << 1.0 << "1";
    QTest::newRow("letters") << "en_US" << "abc" << false << 1.0 << "1";
  }
  void gammaInTheUsersNumberFormat() {
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(double, held);
    QFETCH(QString, shownAfter);
    QLocale::setDefault(QLocale(locale));
    ScriptedPrompts prompts;
    EffectDialogs dialogs;
    EffectDialog* d = dialogs.Dialog(E::Gamma);
    Open(d);
    Box(d, "GammaEditbox")->SetText(typed);
    ClickOK(d);
    QCOMPARE(d->isVisible(), !accepted);
    QCOMPARE(prompts.messages.size(), accepted ? 0 : 1);
    QCOMPARE(d->Held().GammaGamma, held);
    QCOMPARE(Box(d, "GammaEditbox")->Text(), accepted ? typed : shownAfter);
    Open(d);
    QCOMPARE(Box(d, "GammaEditbox")->Text(), shownAfter);
  }

  void addTextBackgroundRule() {
    EffectDialogs dialogs;
    EffectDialog* d = dialogs.Dialog(E::AddText);
    Open(d);
    QCheckBox* background = Child<QCheckBox>(d, "BackgroundCheck");
    auto boxColourControls = [&] {
      return QList<bool>{Child<QPushButton>(d, "ColorButton")->isEnabled(),
                         Box(d, "OpacityEdit")->isEnabled(),
                         Child<QLabel>(d, "OpacityEditLabel")->isEnabled(),
                         Box(d, "RoundEdit")->isEnabled(),
                         Child<QLabel>(d, "RoundEditLabel")->isEnabled()};
    };
    QVERIFY(!background->isChecked());
    QCOMPARE(boxColourControls(), QList<bool>(5, false));
    QVERIFY(Box(d, "PosXEdit")->isEnabled());
    QVERIFY(Child<QPushButton>(d, "FontButton")->isEnabled());
    background->click();
    QCOMPARE(boxColourControls(), QList<bool>(5, true));
    background->click();
    QCOMPARE(boxColourControls(), QList<bool>(5, false));
  }

  // The text box previews the box colour; it keeps the last colour chosen even after Cancel,
  // while the swatch goes back to the held colour.
  void addTextPreviewsTheBoxColour() {
    ScriptedPrompts prompts;
    prompts.colors.push_back(QColor(0, 128, 0));
    EffectDialogs dialogs;
    EffectDialog* d = dialogs.Dialog(E::AddText);
    Open(d);
    Child<QCheckBox>(d, "BackgroundCheck")->click();
    Child<QPushButton>(d, "ColorButton")->click();
    QLineEdit* text = Child<QLineEdit>(d, "TextEditbox");
    QCOMPARE(text->palette().color(QPalette::Base), QColor(0, 128, 0));
    ClickCancel(d);
    Open(d);
    QCOMPARE(Child<ColorSwatch>(d, "ColorShape")->Color(), QColor(Qt::white));
    QCOMPARE(text->palette().color(QPalette::Base), QColor(0, 128, 0));
  }

  // The font dialog opens with the held font in the desktop's text colour; its choice is held
  // at once and survives Cancel.
  void addTextFontSurvivesCancel() {
    ScriptedPrompts prompts;
    QFont chosen("DejaVu Serif", 14);
    chosen.setBold(true);
    chosen.setUnderline(true);
    prompts.fonts.push_back(FontChoice{chosen, QColor(255, 0, 0)});
    EffectDialogs dialogs;
    EffectDialog* d = dialogs.Dialog(E::AddText);
    Open(d);
    QLineEdit* text = Child<QLineEdit>(d, "TextEditbox");
    const QColor desktopText = d->palette().color(QPalette::WindowText);
    QCOMPARE(text->palette().color(QPalette::Text), desktopText);
    Child<QPushButton>(d, "FontButton")->click();
    QCOMPARE(prompts.fontsAsked.size(), 1);
    QCOMPARE(prompts.fontsAsked[0].font.family(), QString("MS Sans Serif"));
    QCOMPARE(prompts.fontsAsked[0].font.pointSize(), 8);
    QCOMPARE(prompts.fontsAsked[0].color, desktopText);
    QCOMPARE(text->font().family(), QString("DejaVu Serif"));
    ClickCancel(d);

    const EffectFont& held = d->Held().TextFont;
    QCOMPARE(held.name, std::string("DejaVu Serif"));
    QCOMPARE(held.size, 14);
    QVERIFY(held.bold && held.underline && !held.italic);
    QCOMPARE(held.color, uint32_t(0x000000FF));
    Open(d);
    QCOMPARE(text->font().family(), QString("DejaVu Serif"));
    QCOMPARE(text->font().pointSize(), 14);
    QCOMPARE(text->palette().color(QPalette::Text), QColor(255, 0, 0));
    ConversionSettings filled;
    dialogs.CopyHeldTo(filled);
    QCOMPARE(filled.TextFont.name, std::string("DejaVu Serif"));
  }

  // Confirming the font without picking another colour keeps the desktop's colour.
  void addTextFontKeepsTheDesktopColour() {
    ScriptedPrompts prompts;
    EffectDialogs dialogs;
    EffectDialog* d = dialogs.Dialog(E::AddText);
    const QColor desktopText = d->palette().color(QPalette::WindowText);
    prompts.fonts.push_back(FontChoice{QFont("DejaVu Sans", 12), desktopText});
    Open(d);
    Child<QPushButton>(d, "FontButton")->click();
    QCOMPARE(d->Held().TextFont.color, ColorWindowText);
    QCOMPARE(d->Held().TextFont.size, 12);
  }

  // The real font dialog (no script): its font chooser is inside it and shown, and Cancel gives
  // nothing.
  void fontDialogShowsItsFontChooser() {
    bool chooserShown = false;
    QTimer answerer;
    answerer.setInterval(0);
    connect(&answerer, &QTimer::timeout, this, [&] {
      auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (modal == nullptr) return;
      answerer.stop();
      QFontDialog* chooser = modal->findChild<QFontDialog*>();
      chooserShown = chooser != nullptr && chooser->isVisible() && !chooser->isWindow();
      modal->reject();
    });
    answerer.start();
    QtPrompts real;
    std::optional<FontChoice> chosen = real.Font(nullptr, {QFont("DejaVu Sans", 10), Qt::black});
    QVERIFY(chooserShown);
    QVERIFY(!chosen);
  }

  void addTextIsTheOneResizableDialog() {
    ScriptedPrompts prompts;
    prompts.fonts.push_back(FontChoice{QFont("DejaVu Serif", 48), QColor(Qt::black)});
    EffectDialogs dialogs;
    EffectDialog* text = dialogs.Dialog(E::AddText);
    Open(text);
    QCOMPARE(text->minimumWidth(), TextDialog::kWidth);
    QCOMPARE(text->maximumWidth(), TextDialog::kWidth);
    QCOMPARE(text->width(), 384);
    QVERIFY(text->minimumHeight() >= 263);
    QVERIFY(text->maximumHeight() > text->minimumHeight());
    // A large font makes the dialog taller instead of squeezing the boxes below the text.
    const int before = text->height();
    Child<QPushButton>(text, "FontButton")->click();
    QTRY_VERIFY(text->height() > before);
    QTRY_VERIFY(Box(text, "RoundEdit")->height() >= Box(text, "RoundEdit")->minimumSizeHint().height());
    QCOMPARE(text->width(), 384);
    EffectDialog* crop = dialogs.Dialog(E::Crop);
    Open(crop);
    QCOMPARE(crop->minimumSize(), crop->maximumSize());
  }
};

QTEST_MAIN(EffectDialogsTest)
#include "test_effect_dialogs.moc"
