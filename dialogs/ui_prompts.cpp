#include "dialogs/ui_prompts.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QDesktopServices>
#include <QUrl>
#include <QVariantMap>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#if TESSALY_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#endif

namespace {

UiPrompts* g_prompts = nullptr;

QMessageBox::Icon BoxIcon(UiPrompts::Icon icon) {
  switch (icon) {
    case UiPrompts::Icon::Information: return QMessageBox::Information;
    case UiPrompts::Icon::Warning: return QMessageBox::Warning;
    case UiPrompts::Icon::Error: return QMessageBox::Critical;
    case UiPrompts::Icon::Question: return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

void PaintSwatch(QPushButton* button, const QColor& color) {
  button->setStyleSheet(QStringLiteral("background-color: %1; min-width: 48px;").arg(color.name()));
}

}  // namespace

UiPrompts& Prompts() {
  static QtPrompts qt;
  return g_prompts != nullptr ? *g_prompts : qt;
}

void SetPrompts(UiPrompts* prompts) { g_prompts = prompts; }

QMessageBox::StandardButton QtPrompts::Message(QWidget* parent, Icon icon, const QString& title,
                                               const QString& text,
                                               QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton) {
  QMessageBox box(BoxIcon(icon), title, text, buttons, parent);
  box.setDefaultButton(defaultButton);
  return QMessageBox::StandardButton(box.exec());
}

QMessageBox::StandardButton QtPrompts::LabelledMessage(
    QWidget* parent, Icon icon, const QString& title, const QString& text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
    const QList<QPair<QMessageBox::StandardButton, QString>>& labels) {
  QMessageBox box(BoxIcon(icon), title, text, buttons, parent);
  box.setDefaultButton(defaultButton);
  for (const auto& [which, words] : labels)
    if (QAbstractButton* button = box.button(which)) {
      button->setText(words);
      button->setAccessibleName(QString(words).remove(QLatin1Char('&')));
    }
  return QMessageBox::StandardButton(box.exec());
}

Answer AskRunQuestion(QWidget* parent, const Question& question) {
  const QString text = QString::fromStdString(QuestionText(question));
  if (question.kind == QuestionKind::LoadError) {
    const QMessageBox::StandardButton reply = Prompts().LabelledMessage(
        parent, UiPrompts::Icon::Error, QObject::tr("Error"), text,
        QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::Cancel, QMessageBox::Yes,
        {{QMessageBox::YesToAll, QObject::tr("Skip All &Errors")}});
    if (reply == QMessageBox::Yes) return Answer::Yes;
    if (reply == QMessageBox::YesToAll) return Answer::SkipAll;
    return Answer::Cancel;  // also a closed box
  }
  const QMessageBox::StandardButton reply = Prompts().LabelledMessage(
      parent, UiPrompts::Icon::Warning, QObject::tr("Warning"), text,
      QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::NoToAll |
          QMessageBox::Cancel,
      QMessageBox::Yes,
      {{QMessageBox::No, QObject::tr("&Skip")}, {QMessageBox::NoToAll, QObject::tr("S&kip All")}});
  switch (reply) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::YesToAll: return Answer::YesToAll;
    case QMessageBox::No: return Answer::Skip;
    case QMessageBox::NoToAll: return Answer::SkipAll;
    default: return Answer::Cancel;  // also a closed box
  }
}

QStringList QtPrompts::OpenFiles(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filters, const QString& selectedFilter) {
  QFileDialog dialog(parent, caption, folder, filters);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setOption(QFileDialog::ReadOnly, false);
  dialog.setSizeGripEnabled(true);
  if (!selectedFilter.isEmpty()) dialog.selectNameFilter(selectedFilter);
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

QString QtPrompts::ExistingFolder(QWidget* parent, const QString& title, const QString& folder) {
  return QFileDialog::getExistingDirectory(parent, title, folder, QFileDialog::ShowDirsOnly);
}

QString QtPrompts::SaveFile(QWidget* parent, const QString& caption, const QString& path,
                            const QString& filters, const QString& defaultSuffix) {
  QFileDialog dialog(parent, caption, path, filters);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(defaultSuffix);  // also asks before overwriting (Qt's default)
  dialog.setSizeGripEnabled(true);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

std::optional<QColor> QtPrompts::Color(QWidget* parent, const QColor& initial) {
  QColor chosen = QColorDialog::getColor(initial, parent);
  if (!chosen.isValid()) return std::nullopt;
  return chosen;
}

// Qt's font dialog has no colour box, so the font comes with a colour button of its own.
std::optional<FontChoice> QtPrompts::Font(QWidget* parent, const FontChoice& initial) {
  QDialog dialog(parent);
  dialog.setWindowTitle(QObject::tr("Font"));
  auto* fonts = new QFontDialog(initial.font, &dialog);
  // Embedded in this dialog: a QFontDialog is a window of its own unless told otherwise, and
  // would stay hidden.
  fonts->setWindowFlags(Qt::Widget);
  fonts->setOptions(QFontDialog::NoButtons);
  QColor color = initial.color;
  auto* colorRow = new QHBoxLayout;
  auto* colorLabel = new QLabel(QObject::tr("Color"));
  auto* colorButton = new QPushButton;
  colorButton->setObjectName(QStringLiteral("FontColorButton"));
  colorButton->setAccessibleName(QObject::tr("Color"));
  colorLabel->setBuddy(colorButton);
  PaintSwatch(colorButton, color);
  QObject::connect(colorButton, &QPushButton::clicked, &dialog, [&] {
    QColor c = QColorDialog::getColor(color, &dialog);
    if (c.isValid()) {
      color = c;
      PaintSwatch(colorButton, color);
    }
  });
  colorRow->addWidget(colorLabel);
  colorRow->addWidget(colorButton);
  colorRow->addStretch();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(fonts);
  layout->addLayout(colorRow);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return FontChoice{fonts->currentFont(), color};
}

bool QtPrompts::OpenFolder(const QString& folder) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void QtPrompts::Notify(const QString& title, const QString& body) {
#if TESSALY_HAVE_DBUS
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  // app name, id to replace, icon, summary, body, actions, hints, timeout (the server's).
  call << QStringLiteral("Tessaly") << uint(0) << QStringLiteral("tessaly") << title << body
       << QStringList() << QVariantMap() << int(-1);
  // Sent without waiting: where no server runs the error answer is simply dropped.
  call.setAutoStartService(true);
  bus.send(call);
#else
  (void)title;
  (void)body;
#endif
}

std::optional<QString> QtPrompts::Text(QWidget* parent, const QString& title,
                                       const QString& label, const QString& text) {
  bool ok = false;
  QString answer = QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &ok);
  if (!ok) return std::nullopt;
  return answer;
}
