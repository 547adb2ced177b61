// The effect list and the dialogs in the main window, used as a person would: every dialog
// opened from its row, a value changed and kept, the values saved as defaults and back in every
// dialog after a restart, and a chain arranged in the list converting files in that order.
#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/convert_form.h"
#include "app/effect_list_panel.h"
#include "app/main_form.h"
#include "app/output_options_panel.h"
#include "app/settings_page.h"
#include "dialogs/effect_dialogs.h"
#include "dialogs/number_box.h"
#include "tests/support/app_test_main.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/test_pictures.h"

namespace {

// Runs `open`; the first modal dialog it shows is handed to `answer`, then closed with Cancel
// if `answer` left it open. The dialog's object name, or empty when none opened.
QString WithModal(const std::function<void()>& open, const std::function<void(QDialog*)>& answer) {
  QString seen;
  QTimer answerer;
  answerer.setInterval(0);
  QObject::connect(&answerer, &QTimer::timeout, [&] {
    auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (modal == nullptr) return;
    answerer.stop();
    seen = modal->objectName();
    answer(modal);
    if (modal->isVisible()) modal->reject();
  });
  answerer.start();
  open();
  answerer.stop();
  return seen;
}

void DoubleClickRow(QListWidget* list, int row) {
  const QPoint at = list->visualItemRect(list->item(row)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

int RowOf(EffectListPanel* panel, EffectKind kind) {
  auto rows = panel->Rows();
  for (size_t r = 0; r < rows.size(); ++r)
    if (rows[r].kind == kind) return int(r);
  return -1;
}

// The first control of a dialog that a person would change, and the text it shows.
NumberBox* FirstBox(QDialog* dialog, const EffectInfo& info) {
  for (const EffectParam& p : info.params)
    if (p.controlKind == ControlKind::NumberBox)
      return dialog->findChild<NumberBox*>(QString::fromUtf8(p.control));
  return nullptr;
}

// What a person types into that box: a number other than the start-up one.
QString NewValue(const EffectInfo& info) {
  return info.kind == EffectKind::Gamma ? QStringLiteral("2.5")
                                        : QString::number(40 + int(info.kind));
}

QString Shown(QDialog* dialog, const EffectInfo& info) {
  if (NumberBox* box = FirstBox(dialog, info)) return box->Text();
  // BPP has only its group.
  for (QRadioButton* radio : dialog->findChildren<QRadioButton*>())
    if (radio->isChecked()) return radio->text();
  // Normalize has only its check box.
  const QList<QCheckBox*> checks = dialog->findChildren<QCheckBox*>();
  if (!checks.isEmpty()) return checks.first()->isChecked() ? "checked" : "unchecked";
  return {};
}

void Change(QDialog* dialog, const EffectInfo& info) {
  if (NumberBox* box = FirstBox(dialog, info)) box->SetText(NewValue(info));
  else if (!dialog->findChildren<QRadioButton*>().isEmpty())
    dialog->findChildren<QRadioButton*>().last()->click();
  else
    dialog->findChildren<QCheckBox*>().first()->click();
}

QString Expected(const EffectInfo& info) {
  if (info.kind == EffectKind::Bpp) return QStringLiteral("24 bpp");
  if (info.kind == EffectKind::Normalize) return QStringLiteral("checked");  // starts unchecked
  return NewValue(info);
}

}  // namespace

class DialogsInWindowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> config_;
  QTemporaryDir program_;

  void ShowSettings(TMainForm& form) {
    form.show();
    QTRY_VERIFY(form.FirstActivationDone());
    form.Pages()->setCurrentWidget(form.Settings());
  }

 private slots:
  void init() {
    config_ = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", config_->path().toUtf8());
  }

  void everyDialogFromItsRowKeepsItsValuesAcrossARestart() {
    ScriptedPrompts prompts;
    {
      TMainForm form(program_.path());
      ShowSettings(form);
      QListWidget* list = form.Settings()->Effects()->EffectList();
      QAction* itemSettings = form.Action("SetSettingsAction");
      for (const EffectInfo& info : EffectTable()) {
        if (info.dialogClass == nullptr) continue;
        const int row = RowOf(form.Settings()->Effects(), info.kind);
        // A double-click opens the dialog; a value changed and confirmed with OK.
        QString opened = WithModal([&] { DoubleClickRow(list, row); }, [&](QDialog* d) {
          Change(d, info);
          d->findChild<QPushButton*>("OKButton")->click();
          QVERIFY2(!d->isVisible(), info.name);
        });
        QCOMPARE(opened, QString(info.dialogClass));
        // Item Settings opens it again, showing the new value.
        QVERIFY2(itemSettings->isEnabled(), info.name);
        QString shown;
        opened = WithModal([&] { itemSettings->trigger(); },
                           [&](QDialog* d) { shown = Shown(d, info); });
        QCOMPARE(opened, QString(info.dialogClass));
        QCOMPARE(shown, Expected(info));
      }
      QVERIFY(prompts.messages.isEmpty());
      form.Settings()->SaveDefaultButton()->click();
      QCOMPARE(prompts.MessageTexts().last(), QString("Defaults have been saved"));
    }
    // The next start loads the saved defaults into every dialog.
    TMainForm restarted(program_.path());
    ShowSettings(restarted);
    for (const EffectInfo& info : EffectTable()) {
      if (info.dialogClass == nullptr) continue;
      restarted.Settings()->Effects()->EffectList()->setCurrentRow(
          RowOf(restarted.Settings()->Effects(), info.kind));
      QString shown;
      WithModal([&] { restarted.Action("SetSettingsAction")->trigger(); },
                [&](QDialog* d) { shown = Shown(d, info); });
      QCOMPARE(shown, Expected(info));
    }
  }

  // Crop then Resize, or Resize then Crop, as arranged with the list's arrows: the written
  // pictures have the size of the last effect.
  void chainArrangedInTheListConvertsInThatOrder() {
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    TMainForm form(program_.path());
    ShowSettings(form);
    form.AppendDropped({QString::fromStdString(WritePicture(dir, "in.png", Qt::blue, 6, 4))});
    QComboBox* type = form.Settings()->Output()->OutputTypeCombo();
    type->setCurrentIndex(type->findText("PNG"));
    emit type->activated(type->currentIndex());
    form.Settings()->Output()->OutputDirectoryEdit()->setText(dir.path());
    form.Settings()->Output()->SameFilename()->button(1)->click();  // overwrite

    ConversionSettings held;
    form.Dialogs()->CopyHeldTo(held);
    held.CropRight = 2, held.CropBottom = 2;
    held.ResizeWidth = 10, held.ResizeHeight = 10;
    form.Dialogs()->SetHeld(held);
    EffectListPanel* effects = form.Settings()->Effects();
    QListWidget* list = effects->EffectList();
    list->item(RowOf(effects, EffectKind::Resize))->setCheckState(Qt::Checked);
    list->item(RowOf(effects, EffectKind::Crop))->setCheckState(Qt::Checked);

    auto convert = [&] {
      TConvertForm* window = form.ConvertForm();
      QMetaObject::Connection done = connect(window, &TConvertForm::RunFinished, window,
                                             [window] { window->CancelButton()->click(); });
      form.Action("ConvertAction")->trigger();
      disconnect(done);
      return QImage(dir.filePath("in.png")).size();
    };
    // Resize on row 0 and Crop below it: the crop has the last word.
    QCOMPARE(convert(), QSize(2, 2));
    // Crop moved up above Resize with Move Up.
    list->setCurrentRow(RowOf(effects, EffectKind::Crop));
    while (RowOf(effects, EffectKind::Crop) > 0) form.Action("SettingsUpAction")->trigger();
    QCOMPARE(convert(), QSize(10, 10));
    // Unchecked, Resize no longer runs.
    list->item(RowOf(effects, EffectKind::Resize))->setCheckState(Qt::Unchecked);
    QCOMPARE(convert(), QSize(2, 2));
  }
};

TESSALY_QT_TEST_MAIN(DialogsInWindowTest)
#include "test_dialogs_in_window.moc"
