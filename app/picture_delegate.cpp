#include "app/picture_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>

#include "app/picture_list_model.h"

namespace {
constexpr int kMargin = 4;
}

PictureDelegate::PictureDelegate(bool grid, int side, QObject* parent)
    : QStyledItemDelegate(parent), grid_(grid), side_(side) {}

QSize PictureDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (index.column() != PictureListModel::NameColumn)
    return QStyledItemDelegate::sizeHint(option, index).expandedTo(QSize(0, side_ + 2 * kMargin));
  const QFontMetrics metrics(option.font);
  if (grid_) return QSize(side_ + 4 * kMargin, side_ + 3 * kMargin + 2 * metrics.height());
  const QString name = index.data(Qt::DisplayRole).toString();
  return QSize(side_ + 3 * kMargin + metrics.horizontalAdvance(name) + kMargin,
               std::max(side_, metrics.height()) + 2 * kMargin);
}

void PictureDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
  if (index.column() != PictureListModel::NameColumn) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const QWidget* widget = option.widget;
  QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  // The row's background, selection and focus as the style draws them, without its text.
  const QString text = opt.text;
  opt.text.clear();
  opt.icon = QIcon();
  opt.features &= ~QStyleOptionViewItem::HasDecoration;
  // The selection covers the thumbnail too (the grid's cells as a whole).
  opt.showDecorationSelected = true;
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

  const QRect r = option.rect;
  QRect box = grid_ ? QRect(r.left() + (r.width() - side_) / 2, r.top() + kMargin, side_, side_)
                    : QRect(r.left() + kMargin, r.top() + (r.height() - side_) / 2, side_, side_);
  QRect textRect = grid_ ? QRect(r.left() + kMargin, box.bottom() + kMargin, r.width() - 2 * kMargin,
                                 r.bottom() - box.bottom() - kMargin)
                         : QRect(box.right() + 2 * kMargin, r.top(), r.right() - box.right() - 2 * kMargin,
                                 r.height());

  painter->save();
  const auto state = PictureListModel::ThumbnailState(index.data(PictureListModel::ThumbnailStateRole).toInt());
  const QPixmap thumbnail = index.data(PictureListModel::ThumbnailRole).value<QPixmap>();
  if (!thumbnail.isNull()) {
    QSize size = thumbnail.size() / thumbnail.devicePixelRatio();
    if (size.width() > side_ || size.height() > side_) size.scale(side_, side_, Qt::KeepAspectRatio);
    const QRect target(box.left() + (side_ - size.width()) / 2, box.top() + (side_ - size.height()) / 2,
                       size.width(), size.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(target, thumbnail);
  } else {
    // A light frame while the thumbnail is made; crossed when the file cannot be read.
    QColor line = opt.palette.color(QPalette::Mid);
    painter->setPen(line);
    const QRect frame = box.adjusted(side_ / 8, side_ / 8, -side_ / 8, -side_ / 8);
    painter->drawRect(frame);
    if (state == PictureListModel::ThumbnailState::Failed) {
      painter->drawLine(frame.topLeft(), frame.bottomRight());
      painter->drawLine(frame.topRight(), frame.bottomLeft());
    }
  }
  const bool selected = (option.state & QStyle::State_Selected) != 0;
  const QPalette::ColorGroup group =
      (option.state & QStyle::State_Enabled) == 0 ? QPalette::Disabled
      : (option.state & QStyle::State_Active) != 0 ? QPalette::Active
                                                   : QPalette::Inactive;
  painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
  painter->setFont(opt.font);
  const QFontMetrics metrics(opt.font);
  if (grid_) {
    // Up to two lines under the thumbnail, the second one elided in the middle.
    const int width = textRect.width();
    QString first = text, second;
    if (metrics.horizontalAdvance(text) > width) {
      int cut = int(text.size());
      while (cut > 1 && metrics.horizontalAdvance(text.left(cut)) > width) --cut;
      first = text.left(cut);
      second = metrics.elidedText(text.mid(cut), Qt::ElideMiddle, width);
    }
    painter->drawText(QRect(textRect.left(), textRect.top(), width, metrics.height()),
                      Qt::AlignHCenter | Qt::AlignTop, first);
    if (!second.isEmpty())
      painter->drawText(QRect(textRect.left(), textRect.top() + metrics.height(), width, metrics.height()),
                        Qt::AlignHCenter | Qt::AlignTop, second);
  } else {
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                      metrics.elidedText(text, Qt::ElideMiddle, textRect.width()));
  }
  painter->restore();
}
