// Starting a conversion from the main window: what stops it before it starts, the record it
// fills, and whole runs from the window whose written files are checked, also against
// tessaly-batch driven by the stored defaults the window saved.
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <cstring>
#include <memory>
#include <vector>

#include "app/convert_form.h"
#include "app/effect_list_panel.h"
#include "app/file_list.h"
#include "app/main_form.h"
#include "app/output_options_panel.h"
#include "app/settings_page.h"
#include "tests/support/app_test_main.h"
#include "dialogs/effect_dialogs.h"
#include "dialogs/number_box.h"
#include "image/image.h"
#include "image/image_file.h"
#include "image/image_metadata.h"
#include "platform/registry_store.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/test_pictures.h"

namespace {

OutputOptionsPanel* Output(TMainForm& form) { return form.Settings()->Output(); }

void PickType(TMainForm& form, const QString& type) {
  QComboBox* combo = Output(form)->OutputTypeCombo();
  combo->setCurrentIndex(combo->findText(type));
  emit combo->activated(combo->currentIndex());
}

// Checks the effects, in this order, at the top of the list.
void EnableEffects(TMainForm& form, std::initializer_list<EffectKind> kinds) {
  EffectListPanel* effects = form.Settings()->Effects();
  ConversionSettings chain;
  effects->FillChain(chain);
  for (EffectKind k : kinds) EnableEffectNext(chain, k);
  effects->ShowChain(chain);
}

QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A display profile for RGB pictures: a header that PNG's checks accept (size, classes, D50
// illuminant, 'acsp') and one private tag of varied bytes, so that it is not all zeros.
std::vector<uint8_t> RgbProfile() {
  constexpr size_t kSize = 400;
  std::vector<uint8_t> icc(kSize, 0);
  icc[2] = kSize >> 8;
  icc[3] = kSize & 0xFF;
  icc[8] = 2;  // version 2.1
  icc[9] = 0x10;
  std::memcpy(icc.data() + 12, "mntrRGB XYZ ", 12);
  std::memcpy(icc.data() + 36, "acsp", 4);
  const uint8_t d50[12] = {0, 0, 0xF6, 0xD6, 0, 1, 0, 0, 0, 0, 0xD3, 0x2D};
  std::memcpy(icc.data() + 68, d50, sizeof d50);
  const uint8_t table[16] = {0, 0, 0, 1, 'z', 'z', 'z', 'z', 0, 0, 0, 144, 0, 0, (kSize - 144) >> 8,
                             (kSize - 144) & 0xFF};
  std::memcpy(icc.data() + 128, table, sizeof table);
  for (size_t i = 144; i < kSize; ++i) icc[i] = uint8_t((i * i * 31 + 7 * i) % 251);
  return icc;
}

QStringList LogItems(TConvertForm* form) {
  QStringList items;
  for (int i = 0; i < form->LogListView()->topLevelItemCount(); ++i)
    items << form->LogListView()->topLevelItem(i)->text(0);
  return items;
}

}  // namespace

class StartConversionTest : public QObject {
  Q_OBJECT

  ScratchConfig config_;
  QTemporaryDir program_;

 private slots:
  void init() { config_.Renew(); }

  void nothingStarts() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    TMainForm form(program_.path());
    QSignalSpy runs(form.ConvertForm(), &TConvertForm::RunFinished);
    QAction* convert = form.Action("ConvertAction");

    // An empty list: nothing happens, nothing is asked.
    convert->trigger();
    QVERIFY(prompts.messages.isEmpty() && prompts.folderRequests.isEmpty());

    // An empty output box runs the chooser; cancelled, nothing starts, silently.
    form.AppendDropped({QString::fromStdString(WritePicture(dir, "a.png", Qt::red))});
    convert->trigger();
    QCOMPARE(prompts.folderRequests.size(), 1);
    QVERIFY(prompts.messages.isEmpty());

    // A bad number in a box that does not apply stops every start, by its text.
    prompts.folders.push_back(dir.path());
    Output(form)->ImagesPerRowEdit()->SetText("two");
    convert->trigger();
    QCOMPARE(prompts.MessageTexts(), QStringList({"'two' is not a valid integer value"}));
    QCOMPARE(Output(form)->OutputDirectoryEdit()->text(), dir.path());  // chosen before the box

    // Cancel on "Start Conversion": nothing starts and every control stays as it was.
    Output(form)->ImagesPerRowEdit()->SetText("2");
    prompts.replies = {QMessageBox::Cancel};
    convert->trigger();
    QCOMPARE(prompts.MessageTexts().last(), QStringLiteral("Start Conversion"));
    QCOMPARE(prompts.messages.last().buttons, QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(Output(form)->OutputDirectoryEdit()->text(), dir.path());
    QCOMPARE(Output(form)->ImagesPerRowEdit()->Text(), QStringLiteral("2"));
    QCOMPARE(runs.count(), 0);
    QVERIFY(!QFile::exists(dir.filePath("a.bmp")));
  }

  // The record: the page's values, the checked rows with their places, and only the checked
  // effects' parameters from their dialogs.
  void recordFromTheWindow() {
    ScriptedPrompts prompts;
    TMainForm form(program_.path());
    prompts.folders.push_back("/tmp/out");
    Output(form)->SaveButton()->click();
    PickType(form, "JPG");
    Output(form)->QualityEditbox()->SetText("88");
    ConversionSettings held;
    form.Dialogs()->CopyHeldTo(held);
    held.RotateDegrees = 45;
    held.MedianRadius = 9;
    form.Dialogs()->SetHeld(held);
    EnableEffects(form, {EffectKind::Grayscale, EffectKind::Rotate});

    ConversionSettings s = StartupSettings();
    s.Do[int(EffectKind::Median)] = true;  // left over from another run
    QVERIFY(form.FillConversionSettings(s));
    QCOMPARE(s.OutputType, std::string("JPG"));
    QCOMPARE(s.OutputDirectory, std::string("/tmp/out"));
    QCOMPARE(s.ImageQuality, 88);
    QCOMPARE(s.EffectCount, EffectKindCount);
    QVERIFY(s.Do[int(EffectKind::Grayscale)] && s.Do[int(EffectKind::Rotate)]);
    QVERIFY(!s.Do[int(EffectKind::Median)]);
    QCOMPARE(s.Place[int(EffectKind::Grayscale)], 0);
    QCOMPARE(s.Place[int(EffectKind::Rotate)], 1);
    QCOMPARE(s.RotateDegrees, 45);
    QCOMPARE(s.MedianRadius, StartupSettings().MedianRadius);  // unchecked: not copied
  }

  // Three small pictures converted from the window to PNG with Resize and Negative; the same
  // files converted by tessaly-batch from the defaults the window saved are the same bytes.
  void endToEndAndTheCommandLineAgree() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    TMainForm form(program_.path());
    form.show();
    QTRY_VERIFY(form.FirstActivationDone());
    const QColor colours[] = {QColor(255, 0, 0), QColor(0, 128, 255), QColor(30, 200, 90)};
    QStringList inputs;
    for (int i = 0; i < 3; ++i)
      inputs << QString::fromStdString(WritePicture(dir, QString("in%1.png").arg(i), colours[i], 8, 6));
    form.AppendDropped(inputs);
    QDir(dir.path()).mkpath("window");
    prompts.folders.push_back(dir.filePath("window"));
    PickType(form, "PNG");
    ConversionSettings held;
    form.Dialogs()->CopyHeldTo(held);
    held.ResizeWidth = 4;
    held.ResizeHeight = 3;
    held.ResizeKernel = 0;  // nearest neighbour: the colours stay exact
    form.Dialogs()->SetHeld(held);
    EnableEffects(form, {EffectKind::Resize, EffectKind::Negative});

    TConvertForm* convert = form.ConvertForm();
    bool modal = false;
    QStringList log;
    connect(convert, &TConvertForm::StatusShown, convert, [&] {
      modal = modal || QApplication::activeModalWidget() == convert;
    });
    connect(convert, &TConvertForm::RunFinished, convert, [&] {
      log = LogItems(convert);
      convert->CancelButton()->click();
    });
    form.Action("ConvertAction")->trigger();
    QCOMPARE(prompts.MessageTexts(), QStringList({"Start Conversion"}));
    QVERIFY(modal);
    QCOMPARE(log, QStringList({"Converting...", "Finished"}));
    for (int i = 0; i < 3; ++i) {
      QImage out(dir.filePath(QString("window/in%1.png").arg(i)));
      QCOMPARE(out.size(), QSize(4, 3));
      const QColor c = colours[i];
      QCOMPARE(out.pixelColor(0, 0), QColor(255 - c.red(), 255 - c.green(), 255 - c.blue()));
      QCOMPARE(out.pixelColor(3, 2), out.pixelColor(0, 0));
    }

    form.Settings()->SaveDefaultButton()->click();
    QCOMPARE(prompts.MessageTexts().last(), QStringLiteral("Defaults have been saved"));
    QProcess batch;
    QStringList args = {"-q", "--settings", QString::fromStdString(RegistryStore::DefaultPath()),
                        "-o", dir.filePath("batch")};
    batch.start(TESSALY_BINARY_DIR "/cli/tessaly-batch", args + inputs);
    QVERIFY(batch.waitForFinished(60000));
    QCOMPARE(batch.exitCode(), 0);
    for (int i = 0; i < 3; ++i) {
      const QString name = QString("in%1.png").arg(i);
      QByteArray fromWindow = Bytes(dir.filePath("window/" + name));
      QVERIFY(!fromWindow.isEmpty());
      QCOMPARE(Bytes(dir.filePath("batch/" + name)), fromWindow);
    }
  }

  // A phone photograph (EXIF orientation 6, a colour profile) converted from the window to PNG
  // and to JPEG keeps both in the written file, turned upright or as stored by the Auto-orient
  // switch.
  void phonePhotographKeepsItsMetadata() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    TMainForm form(program_.path());
    const std::vector<uint8_t> icc = RgbProfile();
    const std::string phone = dir.filePath("phone.jpg").toStdString();
    {
      Image photo(16, 8, 24, ImageFormat::Jpg);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16 * 3; ++x) photo.RowPointer(y)[x] = uint8_t(x * 5 + y * 30);
      photo.Settings().metadata = MakeMetadata(OrientationExif(6), icc, {});
      QVERIFY(SaveImageFile(photo, phone.c_str(), ImageFormat::Jpg));
    }
    form.AppendDropped({QString::fromStdString(phone)});
    QDir(dir.path()).mkpath("out");
    Output(form)->OutputDirectoryEdit()->setText(dir.filePath("out"));
    connect(form.ConvertForm(), &TConvertForm::RunFinished, form.ConvertForm(),
            [&] { form.ConvertForm()->CancelButton()->click(); });
    // "Auto-orient by EXIF" is on for a new user: the picture is written upright (8 x 16) and
    // its tag says 1; unchecked, the pixels stay as stored and the tag keeps 6.
    QCheckBox* autoOrient = Output(form)->findChild<QCheckBox*>("AutoOrientCheck");
    QVERIFY(autoOrient != nullptr);
    QVERIFY(autoOrient->isChecked());
    for (bool turn : {true, false}) {
      autoOrient->setChecked(turn);
      for (const char* type : {"PNG", "JPG"}) {
        PickType(form, type);
        form.Action("ConvertAction")->trigger();
        const QString out = dir.filePath(QString("out/phone.") + QString(type).toLower());
        Image written;
        QVERIFY2(LoadImageFile(written, out.toUtf8().constData(), ImageFormat::AutoDetect),
                 qPrintable(out + ": " + prompts.MessageTexts().join(" | ")));
        QCOMPARE(written.Width(), turn ? 8 : 16);
        QCOMPARE(written.Height(), turn ? 16 : 8);
        const ImageMetadataPtr kept = written.Settings().metadata;
        QVERIFY2(kept, type);
        QCOMPARE(ExifOrientationOf(kept->exif), turn ? 1 : 6);
        QVERIFY2(kept->icc == icc, type);
        QVERIFY(QFile::remove(out));  // the next pass asks no overwrite question
      }
    }
    QCOMPARE(prompts.MessageTexts(), QStringList(4, "Start Conversion"));
  }

  // Joining from the window: the output type list is empty, the chooser gives the file and its
  // extension the format.
  void joinFromTheWindow() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    TMainForm form(program_.path());
    QStringList inputs;
    for (int i = 0; i < 3; ++i)
      inputs << QString::fromStdString(WritePicture(dir, QString("j%1.png").arg(i), Qt::magenta, 5, 4));
    form.AppendDropped(inputs);
    Output(form)->JoinTypeRadio()->button(2)->click();  // Vertical
    prompts.saves.push_back(dir.filePath("joined.png"));
    connect(form.ConvertForm(), &TConvertForm::RunFinished, form.ConvertForm(),
            [&] { form.ConvertForm()->CancelButton()->click(); });
    form.Action("ConvertAction")->trigger();
    QCOMPARE(prompts.saveRequests.size(), 1);  // the empty box ran the chooser
    QImage joined(dir.filePath("joined.png"));
    QCOMPARE(joined.size(), QSize(5, 12));
    QCOMPARE(joined.pixelColor(2, 11), QColor(Qt::magenta));
  }
};

TESSALY_QT_TEST_MAIN(StartConversionTest)
#include "test_start_conversion.moc"
