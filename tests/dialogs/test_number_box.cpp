// The number box: what the arrows do with typed and untyped text, the real numbers in the user's
// number format, and the number check of the dialogs' OK.
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "dialogs/number_box.h"
#include "tests/support/scripted_prompts.h"

class NumberBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { QLocale::setDefault(QLocale::c()); }

  void arrowsStepWithinTheirRange_data() {
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("shown");
    QTest::newRow("up") << 0 << 360 << "90" << +1 << "91";
    QTest::newRow("down") << 0 << 360 << "90" << -1 << "89";
    QTest::newRow("stops at max") << 0 << 360 << "360" << +1 << "360";
    QTest::newRow("stops at min") << 0 << 360 << "0" << -1 << "0";
    QTest::newRow("negative range") << -255 << 255 << "-255" << +1 << "-254";
    QTest::newRow("typed above range comes back to max") << 0 << 255 << "500" << +1 << "255";
    QTest::newRow("typed below range comes back to min") << 0 << 100 << "-7" << -1 << "0";
    // Text that is no number: the arrows go on from the number the box showed last (12).
    QTest::newRow("bad text steps from the last number") << 0 << 100 << "12a" << +1 << "13";
    QTest::newRow("largest int does not wrap") << 0 << 100 << "2147483647" << +1 << "100";
  }
  void arrowsStepWithinTheirRange() {
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(QString, typed);
    QFETCH(int, direction);
    QFETCH(QString, shown);
    NumberBox box;
    box.SetArrowRange(min, max);
    box.ShowWhole(12);
    box.SetText(typed);
    QSignalSpy stepped(&box, &NumberBox::Stepped);
    (direction > 0 ? box.UpArrow() : box.DownArrow())->click();
    QCOMPARE(box.Text(), shown);
    QCOMPARE(stepped.count(), 1);
  }

  void cursorKeysStepToo() {
    NumberBox box;
    box.SetArrowRange(0, 100);
    box.ShowWhole(5);
    QTest::keyClick(box.Edit(), Qt::Key_Up);
    QTest::keyClick(box.Edit(), Qt::Key_Up);
    QTest::keyClick(box.Edit(), Qt::Key_Down);
    QCOMPARE(box.Text(), QString("6"));
  }

  void typedTextStaysUntilUsed() {
    NumberBox box;
    box.SetArrowRange(0, 10);
    QTest::keyClicks(box.Edit(), "5000x");
    QCOMPARE(box.Text(), QString("5000x"));
  }

  void realNumbersInTheUsersFormat_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("one shows without a fraction") << "en_US" << 1.0 << "1";
    QTest::newRow("point") << "en_US" << 0.5 << "0.5";
    QTest::newRow("comma") << "de_DE" << 0.5 << "0,5";
    QTest::newRow("shortest form") << "en_US" << 2.2 << "2.2";
    QTest::newRow("large") << "en_US" << 1234567.0 << "1234567";
  }
  void realNumbersInTheUsersFormat() {
    QFETCH(QString, locale);
    QFETCH(double, value);
    QFETCH(QString, shown);
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(RealText(value), shown);
    double back = 0;
    QVERIFY(ParseRealText(shown, back));
    QCOMPARE(back, value);
  }

  void realTextRefused_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::newRow("letters") << "en_US" << "abc";
    QTest::newRow("point in a comma locale") << "de_DE" << "0.5";
    QTest::newRow("group separator") << "en_US" << "1,000.5";
    QTest::newRow("infinity") << "en_US" << "inf";
    QTest::newRow("not a number") << "en_US" << "nan";
    QTest::newRow("too large") << "en_US" << "1e999";
  }
  void realTextRefused() {
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QLocale::setDefault(QLocale(locale));
    double value = 7;
    QVERIFY(!ParseRealText(text, value));
    QCOMPARE(value, 7.0);
  }

  void realArrowsStepWholeNumbers() {
    NumberBox box;
    box.SetKind(NumberBox::Kind::Real);
    box.SetArrowRange(0, 100);
    box.ShowReal(0.5);
    box.Step(+1);
    QCOMPARE(box.Text(), QString("1"));
    box.SetText("2.5");
    box.Step(-1);
    QCOMPARE(box.Text(), QString("2"));
  }

  // The check of OK: empty keeps the held value, a number replaces it, anything else is refused
  // with the box's text and keeps the held value.
  void readNumberBox_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("held");
    QTest::newRow("number") << "500" << true << 500;
    QTest::newRow("negative") << "-12" << true << -12;
    QTest::newRow("plus sign") << "+7" << true << 7;
    QTest::newRow("empty keeps") << "" << true << 90;
    QTest::newRow("letters") << "12a" << false << 90;
    QTest::newRow("blanks around") << " 12 " << true << 12;
    QTest::newRow("inner blank") << "1 2" << false << 90;
    QTest::newRow("sign alone") << "-" << false << 90;
    QTest::newRow("fraction") << "1.5" << false << 90;
    QTest::newRow("beyond int") << "2147483648" << false << 90;
  }
  void readNumberBox() {
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(int, held);
    ScriptedPrompts prompts;
    NumberBox box;
    box.SetText(text);
    int value = 90;
    QCOMPARE(ReadNumberBox(&box, value), accepted);
    QCOMPARE(value, held);
    if (accepted) {
      QVERIFY(prompts.messages.isEmpty());
    } else {
      QCOMPARE(prompts.messages.size(), 1);
      QCOMPARE(prompts.messages[0].icon, UiPrompts::Icon::Error);
      QCOMPARE(prompts.messages[0].text, text + " is not a valid number");
    }
  }

  void readRealNumberBox() {
    ScriptedPrompts prompts;
    NumberBox box;
    box.SetKind(NumberBox::Kind::Real);
    double held = 1.0;
    QLocale::setDefault(QLocale("de_DE"));
    box.SetText("0,5");
    QVERIFY(ReadNumberBox(&box, held));
    QCOMPARE(held, 0.5);
    box.SetText("abc");
    QVERIFY(!ReadNumberBox(&box, held));
    QCOMPARE(held, 0.5);
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages[0].text, QString("abc is not a valid number"));
  }
};

QTEST_MAIN(NumberBoxTest)
#include "test_number_box.moc"
