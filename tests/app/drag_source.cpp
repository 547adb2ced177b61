// A file manager's drag for the desktop trial (scripts/desktop-trial.sh): a small window that
// starts dragging the files named on its command line, as file URLs, when it is pressed.
#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

namespace {

class DragSource : public QLabel {
 public:
  explicit DragSource(QStringList paths) : paths_(std::move(paths)) {
    setWindowTitle(QStringLiteral("drag source"));
    setText(QStringLiteral("%1 file(s) to drag").arg(paths_.size()));
    setMinimumSize(200, 80);
  }

 protected:
  void mousePressEvent(QMouseEvent*) override {
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& p : paths_) urls << QUrl::fromLocalFile(QFileInfo(p).absoluteFilePath());
    mime->setUrls(urls);
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction);
  }

 private:
  QStringList paths_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  DragSource source(app.arguments().mid(1));
  source.move(0, 0);
  source.show();
  return app.exec();
}
