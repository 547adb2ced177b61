// The window's start-up values on the files a conversion from the window writes, with no stored
// defaults: TIF comes out LZW-compressed at 8 bits (not the factory fax coding), JPEG at the
// start-up quality of 75, which also sets the Settings page's box. With stored defaults, the
// output type and TIF compression they hold are what the written file has.
#include <QComboBox>
#include <QDir>
#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#include "app/convert_form.h"
#include "app/main_form.h"
#include "app/output_options_panel.h"
#include "app/settings_page.h"
#include "tests/support/app_test_main.h"
#include "convert/stored_defaults.h"
#include "dialogs/number_box.h"
#include "platform/registry_store.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/test_pictures.h"

namespace {

// The standard luminance table in natural order, which a JPEG quality scales.
const int kLuma[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                       14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                       18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                       49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};

int ScaledLuma(int i, int quality) {
  const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  return std::max(1, (kLuma[i] * scale + 50) / 100);
}

QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The values of JPEG quantization table 0 (8-bit precision), in the file's order.
std::vector<int> JpegTableZero(const QByteArray& d) {
  auto u8 = [&](int at) { return int(uint8_t(d[at])); };
  int pos = 2;
  while (pos + 4 <= d.size() && u8(pos + 1) != 0xDA) {
    const int length = u8(pos + 2) << 8 | u8(pos + 3);
    if (u8(pos + 1) == 0xDB) {
      for (int i = pos + 4; i < pos + 2 + length;) {
        const int precision = u8(i) >> 4, id = u8(i) & 15;
        if (id == 0 && precision == 0) {
          std::vector<int> t;
          for (int k = 0; k < 64; ++k) t.push_back(u8(i + 1 + k));
          return t;
        }
        i += 1 + (precision ? 128 : 64);
      }
    }
    pos += 2 + length;
  }
  return {};
}

// The first value of a short-valued tag of a TIFF file's first directory, or -1.
int TiffShortTag(const QByteArray& d, int wanted) {
  const bool le = d.startsWith("II");
  auto get = [&](int at, int n) {
    uint32_t v = 0;
    for (int k = 0; k < n; ++k) {
      const uint32_t b = uint8_t(d[at + k]);
      v |= le ? b << (8 * k) : b << (8 * (n - 1 - k));
    }
    return v;
  };
  const int ifd = int(get(4, 4));
  const int count = int(get(ifd, 2));
  for (int n = 0; n < count; ++n) {
    const int e = ifd + 2 + 12 * n;
    if (int(get(e, 2)) != wanted || get(e + 2, 2) != 3) continue;
    // Up to two values sit in the entry itself, more at the offset it holds.
    return int(get(get(e + 4, 4) <= 2 ? e + 8 : int(get(e + 8, 4)), 2));
  }
  return -1;
}

}  // namespace

class StartupValuesTest : public QObject {
  Q_OBJECT

  ScratchConfig config_;
  QTemporaryDir program_;

  // Converts `input` from a freshly started window with no stored defaults to `type` into
  // `folder`, touching nothing else on the Settings page.
  void ConvertFromFreshWindow(const QString& input, const QString& type, const QString& folder) {
    config_.Renew();
    ConvertFromWindow(input, type, folder, QStringLiteral("75"));
  }

  // Converts `input` from a newly started window into `folder`: to `type`, or with an empty
  // `type` to the type the window starts with. The quality box must show `quality`.
  void ConvertFromWindow(const QString& input, const QString& type, const QString& folder,
                         const QString& quality) {
    ScriptedPrompts prompts;
    TMainForm form(program_.path());
    form.show();
    QTRY_VERIFY(form.FirstActivationDone());
    OutputOptionsPanel* output = form.Settings()->Output();
    QCOMPARE(output->QualityEditbox()->Text(), quality);
    form.AppendDropped({input});
    prompts.folders.push_back(folder);
    if (!type.isEmpty()) {
      QComboBox* combo = output->OutputTypeCombo();
      combo->setCurrentIndex(combo->findText(type));
      emit combo->activated(combo->currentIndex());
    }
    TConvertForm* convert = form.ConvertForm();
    QSignalSpy finished(convert, &TConvertForm::RunFinished);
    connect(convert, &TConvertForm::RunFinished, convert, [convert] { convert->CancelButton()->click(); });
    form.Action("ConvertAction")->trigger();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(prompts.MessageTexts(), QStringList({"Start Conversion"}));
  }

 private slots:
  void tifIsLzwAtEightBits() {
    QTemporaryDir dir;
    const QString input = QString::fromStdString(WritePicture(dir, "in.png", QColor(200, 40, 90)));
    ConvertFromFreshWindow(input, "TIF", dir.path());
    const QByteArray tif = Bytes(dir.filePath("in.tif"));
    QVERIFY(tif.size() > 8);
    QCOMPARE(TiffShortTag(tif, 259), 5);  // LZW
    QCOMPARE(TiffShortTag(tif, 258), 8);  // bits per sample: not a 1-bit fax
    QCOMPARE(TiffShortTag(tif, 277), 3);
  }

  void jpegAtQuality75() {
    QTemporaryDir dir;
    const QString input = QString::fromStdString(WritePicture(dir, "in.png", QColor(200, 40, 90)));
    ConvertFromFreshWindow(input, "JPG", dir.path());
    const std::vector<int> table = JpegTableZero(Bytes(dir.filePath("in.jpg")));
    QCOMPARE(int(table.size()), 64);
    // The table is stored in zig-zag order; its sum and its first (DC) entry do not depend on
    // the order, and both move with any change of quality.
    int sum = 0, expected = 0;
    for (int i = 0; i < 64; ++i) {
      sum += table[size_t(i)];
      expected += ScaledLuma(i, 75);
    }
    QCOMPARE(table[0], ScaledLuma(0, 75));
    QCOMPARE(sum, expected);
  }

  // Stored defaults as Save Defaults writes them, for the first of the output types (BMP,
  // stored as 0) and for TIF with no compression: the window starts with them and the
  // conversion writes that type with that coding.
  void storedDefaultsGiveTheWrittenFile() {
    const struct {
      const char* type;
      int tifCompression;
      const char* written;
      int compressionTag;
    } cases[] = {{"BMP", 5, "in.bmp", -1}, {"TIF", 1, "in.tif", 1}, {"TIF", 6, "in.tif", 7}};
    for (const auto& c : cases) {
      config_.Renew();
      ConversionSettings stored = StartupSettings();
      stored.OutputType = c.type;
      stored.TifCompression = c.tifCompression;
      stored.ImageQuality = 60;
      RegistryStore store;
      SaveStoredDefaults(stored, store);
      std::string error;
      QVERIFY2(store.Save(RegistryStore::DefaultPath(), error), error.c_str());
      QTemporaryDir dir;
      const QString input =
          QString::fromStdString(WritePicture(dir, "in.png", QColor(200, 40, 90)));
      ConvertFromWindow(input, QString(), dir.path(), QStringLiteral("60"));
      const QByteArray written = Bytes(dir.filePath(c.written));
      QVERIFY2(written.size() > 8, c.written);
      if (c.compressionTag < 0) {
        QVERIFY(written.startsWith("BM"));
      } else {
        QCOMPARE(TiffShortTag(written, 259), c.compressionTag);
        QCOMPARE(TiffShortTag(written, 258), 8);
      }
    }
  }
};

TESSALY_QT_TEST_MAIN(StartupValuesTest)
#include "test_startup_values.moc"
