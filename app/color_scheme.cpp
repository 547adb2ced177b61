#include "app/color_scheme.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>

#ifdef TESSALY_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#endif

namespace {

constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorSchemeKey = "color-scheme";

#ifdef TESSALY_HAVE_DBUS
// The portal wraps the value in one or two variants (Read answers v holding v).
QVariant Unwrapped(QVariant value) {
  while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
    value = value.value<QDBusVariant>().variant();
  return value;
}

ColorScheme SchemeOf(const QVariant& value) {
  bool ok = false;
  const uint number = Unwrapped(value).toUInt(&ok);
  return ok && number <= 2 ? ColorScheme(number) : ColorScheme::NoPreference;
}
// Hands the portal's change signal on to the follower.
class PortalListener : public QObject {
  Q_OBJECT
 public:
  explicit PortalListener(ColorSchemeFollower* follower) : QObject(follower), follower_(follower) {}
 public slots:
  void Changed(const QString& group, const QString& key, const QDBusVariant& value) {
    if (group == QLatin1String(kAppearance) && key == QLatin1String(kColorSchemeKey))
      follower_->Apply(SchemeOf(value.variant()));
  }

 private:
  ColorSchemeFollower* follower_;
};
#endif

// Fusion under the dark palette, with check boxes in lists that show: Fusion outlines them in a
// shade of the window colour, which vanishes on a dark list's base colour.
class DarkFusionStyle : public QProxyStyle {
 public:
  DarkFusionStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element != PE_IndicatorItemViewItemCheck || option == nullptr) return;
    QColor edge = option->palette.color(QPalette::Text);
    edge.setAlpha(120);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(edge, 1));
    painter->setBrush(Qt::NoBrush);
    const QRect box = option->rect.adjusted(1, 1, -1, -1);
    const int side = std::min(box.width(), box.height());
    painter->drawRoundedRect(QRectF(box.x() + (box.width() - side) / 2.0 + 0.5,
                                    box.y() + (box.height() - side) / 2.0 + 0.5, side - 1, side - 1),
                             2, 2);
    painter->restore();
  }
};

}  // namespace

ColorScheme ColorSchemeFromEnvironment() {
  const QString theme = qEnvironmentVariable("GTK_THEME");
  return theme.endsWith(QLatin1String(":dark"), Qt::CaseInsensitive) ? ColorScheme::Dark
                                                                      : ColorScheme::NoPreference;
}

bool PaletteIsDark(const QPalette& palette) {
  return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

QPalette DarkPalette() {
  const QColor window(45, 45, 48), base(30, 30, 32), text(230, 230, 232), disabled(128, 128, 132);
  QPalette p;
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::ToolTipBase, base);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, disabled);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, window);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, QColor(255, 90, 90));
  p.setColor(QPalette::Light, window.lighter(150));
  p.setColor(QPalette::Midlight, window.lighter(125));
  p.setColor(QPalette::Mid, window.darker(120));
  p.setColor(QPalette::Dark, window.darker(160));
  p.setColor(QPalette::Shadow, Qt::black);
  p.setColor(QPalette::Highlight, QColor(53, 132, 228));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Link, QColor(120, 170, 255));
  p.setColor(QPalette::LinkVisited, QColor(180, 140, 255));
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, disabled);
  p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(80, 80, 84));
  return p;
}

ColorSchemeFollower::ColorSchemeFollower(QObject* parent)
    : QObject(parent), original_(QApplication::palette()) {
  if (QApplication::style() != nullptr) originalStyle_ = QApplication::style()->name();
  Apply(ColorSchemeFromEnvironment());
  AskPortal();
}

void ColorSchemeFollower::Apply(ColorScheme scheme) {
  current_ = scheme;
  if (scheme == ColorScheme::Dark && !switched_ && !PaletteIsDark(QApplication::palette())) {
    original_ = QApplication::palette();
    if (QApplication::style() != nullptr) originalStyle_ = QApplication::style()->name();
    // Fusion draws every control from the palette; the desktop's own style may not.
    QApplication::setStyle(new DarkFusionStyle);
    QApplication::setPalette(DarkPalette());
    switched_ = true;
  } else if (scheme != ColorScheme::Dark && switched_) {
    if (QStyle* style = QStyleFactory::create(originalStyle_)) QApplication::setStyle(style);
    QApplication::setPalette(original_);
    switched_ = false;
  }
}

void ColorSchemeFollower::AskPortal() {
#ifdef TESSALY_HAVE_DBUS
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  bus.connect(QLatin1String(kPortalService), QLatin1String(kPortalPath),
              QLatin1String(kSettingsInterface), QStringLiteral("SettingChanged"),
              new PortalListener(this), SLOT(Changed(QString, QString, QDBusVariant)));
  QDBusMessage read = QDBusMessage::createMethodCall(
      QLatin1String(kPortalService), QLatin1String(kPortalPath), QLatin1String(kSettingsInterface),
      QStringLiteral("Read"));
  read << QLatin1String(kAppearance) << QLatin1String(kColorSchemeKey);
  // Answered later: the window never waits for the portal (nor for its absence).
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    QDBusPendingReply<QVariant> reply = *w;
    if (!reply.isError()) Apply(SchemeOf(reply.value()));
    w->deleteLater();
  });
#endif
}

#ifdef TESSALY_HAVE_DBUS
#include "color_scheme.moc"
#endif
