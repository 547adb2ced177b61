// Draws a row of the file list: the thumbnail beside the name in the details view, above it in
// the grid; a frame where the thumbnail has not come yet, and a crossed frame for a file that
// cannot be read. The other columns are drawn as text.
#pragma once

#include <QStyledItemDelegate>

class PictureDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  // `grid`: the thumbnail above the name; otherwise beside it. `side`: the thumbnail's box.
  PictureDelegate(bool grid, int side, QObject* parent = nullptr);
  int Side() const { return side_; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  bool grid_;
  int side_;
};
