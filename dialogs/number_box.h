// The number box of the effect dialogs and the Settings page: a free-text edit with up and down
// arrows beside it. Whatever is typed stays in the box until it is used; the arrows step the
// number within their range, but a typed number is not limited by it.
#pragma once

#include <QLocale>
#include <QString>
#include <QWidget>

class QLineEdit;
class QToolButton;

class NumberBox : public QWidget {
  Q_OBJECT

 public:
  // A whole number, or a real number in the user's number format (the arrows still step whole
  // numbers).
  enum class Kind { Whole, Real };

  explicit NumberBox(QWidget* parent = nullptr);

  void SetKind(Kind kind) { kind_ = kind; }
  Kind NumberKind() const { return kind_; }
  void SetArrowRange(int min, int max);
  int ArrowMin() const { return min_; }
  int ArrowMax() const { return max_; }

  // The label's text as the accessible name of the box and its edit.
  void SetLabel(const QString& label);

  QString Text() const;
  void SetText(const QString& text);
  // Shows a number as its decimal text; a real number in its shortest form (1.0 shows "1").
  void ShowWhole(int value);
  void ShowReal(double value);

  // One arrow step up (+1) or down (-1), as a click on the arrow does.
  void Step(int direction);

  QLineEdit* Edit() const { return edit_; }
  QToolButton* UpArrow() const { return up_; }
  QToolButton* DownArrow() const { return down_; }

 signals:
  // The arrows or the cursor keys changed the number.
  void Stepped();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Kind kind_ = Kind::Whole;
  int min_ = 0;
  int max_ = 100;
  // The last number the box showed or stepped to: the arrows start from it when the text is not
  // a number.
  double position_ = 0;
  QLineEdit* edit_;
  QToolButton* up_;
  QToolButton* down_;
};

// The user's number format as the boxes read and show real numbers: the system locale, without
// group separators either way (1,000.5 is not a number, and 1234567 shows without them).
QLocale NumberLocale();
// A real number in its shortest decimal form in the user's number format: 1 shows "1", 0.5 shows
// "0.5" (or "0,5").
QString RealText(double value);
// A real number typed in the user's number format; false for anything else, infinities and NaN
// included.
bool ParseRealText(const QString& text, double& value);
// A whole number by the engine's one rule (an optional sign and decimal digits, no blanks).
bool ParseWholeText(const QString& text, int& value);

// The number check of the effect dialogs. An empty box is accepted and keeps the held value; a
// number replaces it; any other text shows "<text> is not a valid number" and keeps the held value.
// True when accepted.
bool ReadNumberBox(NumberBox* box, int& held);
bool ReadNumberBox(NumberBox* box, double& held);
