#include "app/name_order.h"

#include <QCollator>
#include <QFile>

namespace {

const QCollator& TextCollator() {
  // The system locale's collation; in the C locale this is code point order.
  static const QCollator collator = [] {
    QCollator c;
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
  }();
  return collator;
}

// The run of digits or of other characters that starts at `from`.
QStringView Run(const QString& s, qsizetype from) {
  const bool digits = s[from].isDigit();
  qsizetype end = from;
  while (end < s.size() && s[end].isDigit() == digits) ++end;
  return QStringView(s).mid(from, end - from);
}

// Digit runs by their value, however long (no overflow): fewer significant digits first, then
// digit by digit.
int CompareNumbers(QStringView a, QStringView b) {
  auto significant = [](QStringView n) {
    qsizetype zeros = 0;
    while (zeros + 1 < n.size() && n[zeros] == QLatin1Char('0')) ++zeros;
    return n.mid(zeros);
  };
  QStringView sa = significant(a), sb = significant(b);
  if (sa.size() != sb.size()) return sa.size() < sb.size() ? -1 : 1;
  for (qsizetype i = 0; i < sa.size(); ++i)
    if (sa[i] != sb[i]) return sa[i].digitValue() < sb[i].digitValue() ? -1 : 1;
  return 0;
}

}  // namespace

int NaturalCompare(const QString& a, const QString& b) {
  qsizetype i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    QStringView ra = Run(a, i), rb = Run(b, j);
    const bool da = ra[0].isDigit(), db = rb[0].isDigit();
    int c = 0;
    if (da && db)
      c = CompareNumbers(ra, rb);
    else if (da != db)
      c = da ? -1 : 1;  // a number before letters: "2.png" before "a.png"
    else
      c = TextCollator().compare(ra, rb);
    if (c != 0) return c;
    i += ra.size();
    j += rb.size();
  }
  if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;  // a prefix goes first
  // Equal as far as the order sees ("img_02" and "img_2", "A" and "a"): exactly, so that the
  // order is total.
  return QString::compare(a, b);
}

NameOrder NaturalNameOrder() {
  return [](const std::string& a, const std::string& b) {
    return NaturalLess(QFile::decodeName(QByteArray::fromStdString(a)),
                       QFile::decodeName(QByteArray::fromStdString(b)));
  };
}
