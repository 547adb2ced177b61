#include "app/effect_row_text.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>

#include "convert/effect_table.h"
#include "convert/param_text.h"
#include "dialogs/param_controls.h"

namespace {

QString Q(const char* text) { return QString::fromUtf8(text); }

// A caption or label of the tables as the window shows it, without its remarks: "Degrees
// (0 - 360)" is "Degrees", "Resize*" is "Resize".
QString Plain(const std::string& text) {
  static const QRegularExpression remarks(QStringLiteral("\\s*\\([^)]*\\)|\\*"));
  return TableText(text).remove(remarks).trimmed();
}

// A number with its unit where the unit is a sign: "90°", "50%"; else "Label 10".
QString NumberPart(const EffectParam& param, const QString& number) {
  const QString unit = param.unit != nullptr ? Q(param.unit) : QString();
  if (unit.startsWith(QLatin1String("degrees"))) return number + QChar(0x00B0);
  const QString label = Plain(param.label);
  if (unit == QLatin1String("%")) return label + QLatin1Char(' ') + number + '%';
  return label + QLatin1Char(' ') + number;
}

// The value as a number box, list, check, colour or text shows it.
QString ValueWords(const EffectParam& param, const ConversionSettings& s) {
  if (param.choices != nullptr) {
    const int index = FieldNumber(param.field(const_cast<ConversionSettings&>(s)));
    if (index >= 0 && index < int(param.choices->size()))
      return Plain((*param.choices)[size_t(index)]);
  }
  QString value = QString::fromStdString(ValueText(param, s));
  switch (param.kind) {
    case ParamKind::Colour: return Plain(param.label) + QStringLiteral(" #") + value;
    case ParamKind::Flag: return Plain(param.label);
    case ParamKind::Text: {
      // A text in quotes, on one line and short.
      if (value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')) && value.size() >= 2)
        value = value.mid(1, value.size() - 2);
      value.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
      if (value.size() > 24) value = value.left(23) + QChar(0x2026);
      const QString quoted = QChar(0x201C) + value + QChar(0x201D);
      return param.controlKind == ControlKind::Font ? Plain(param.label) + QLatin1Char(' ') + quoted
                                                    : quoted;
    }
    default: return NumberPart(param, value);
  }
}

}  // namespace

QString EffectRowText(EffectKind kind, const ConversionSettings* values) {
  const EffectInfo& info = EffectInfoOf(kind);
  const QString name = Plain(info.caption);
  if (values == nullptr || info.params.empty()) return name;
  const ConversionSettings& s = *values;
  static const ConversionSettings factory = FactorySettings();
  // The first parameter and the number boxes always; other values where they differ from the
  // factory's; a check only when on; nothing a rule disables or without a label of its own.
  QStringList parts;
  bool joinNext = false;  // a mode ("Fit inside") is followed by its size with a blank
  for (size_t i = 0; i < info.params.size(); ++i) {
    const EffectParam& p = info.params[i];
    if (p.label == nullptr || !IsParamEnabled(info.params, p, s)) continue;
    const bool number = p.controlKind == ControlKind::NumberBox;
    const bool changed = ValueText(p, s) != ValueText(p, factory);
    if (p.kind == ParamKind::Flag && ParamNumber(p, s) == 0) continue;
    if (i != 0 && !number && !changed) continue;
    if (p.kind == ParamKind::Text && ValueText(p, s) == "\"\"") continue;  // no text yet
    QString part;
    // Width and height side by side: "1600 × 1600", in percent where a rule makes them so.
    const EffectParam* next = i + 1 < info.params.size() ? &info.params[i + 1] : nullptr;
    if (number && std::string(p.key) == "width" && next != nullptr &&
        std::string(next->key) == "height" && IsParamEnabled(info.params, *next, s)) {
      const IntRange range = ArrowRange(info.params, p, s);
      const bool percent = p.otherRange.when.key != nullptr &&
                           (range.min != p.arrows.min || range.max != p.arrows.max);
      const QString unit = percent ? QStringLiteral("%") : QString();
      part = QString::fromStdString(ValueText(p, s)) + unit + QStringLiteral(" × ") +
             QString::fromStdString(ValueText(*next, s)) + unit;
      ++i;
    } else if (number && (std::string(p.key) == "width" || std::string(p.key) == "height")) {
      const QString value = QString::fromStdString(ValueText(p, s));
      part = std::string(p.key) == "width"
                 ? QCoreApplication::translate("EffectRowText", "%1 wide").arg(value)
                 : QCoreApplication::translate("EffectRowText", "%1 high").arg(value);
    } else {
      part = ValueWords(p, s);
    }
    if (joinNext && !parts.isEmpty())
      parts.last() += QLatin1Char(' ') + part;
    else
      parts << part;
    joinNext = p.controlKind == ControlKind::RadioGroup && next != nullptr &&
               std::string(next->key) == "width";
  }
  // A value named as its effect needs no name of its own: "Gamma — 1.5".
  for (QString& part : parts)
    if (part.startsWith(name + QLatin1Char(' '))) part = part.mid(name.size() + 1);
  return parts.isEmpty() ? name : name + QStringLiteral(" — ") + parts.join(QStringLiteral(", "));
}
