#include "view/ViewCursors_p.h"

#include <QBitmap>
#include <QImage>
#include <QPixmap>
#include <QString>

// The resources live in this static library; nothing else references them, so they are
// registered by hand before first use.
static void InitCursorResources() { Q_INIT_RESOURCE(cursors); }

namespace vorla {
namespace {

struct CursorPicture {
  int id;
  const char* file;
  QPoint hot;
};

const CursorPicture kPictures[] = {
    {kCursorZoom, ":/vorla/cursors/cursor139.xpm", {14, 14}},
    {kCursorZoomIn, ":/vorla/cursors/cursor140.xpm", {14, 14}},
    {kCursorZoomOut, ":/vorla/cursors/cursor141.xpm", {14, 14}},
    {kCursorTilt, ":/vorla/cursors/cursor148.xpm", {2, 0}},
};

const CursorPicture* Find(int id) {
  for (const auto& p : kPictures)
    if (p.id == id) return &p;
  return nullptr;
}

}  // namespace

QCursor ViewCursor(int id) {
  const CursorPicture* p = Find(id);
  if (!p) return QCursor(Qt::ArrowCursor);
  // One bit of colour and one of mask, as a monochrome cursor has.
  InitCursorResources();
  const QImage picture =
      QImage(QString::fromLatin1(p->file)).convertToFormat(QImage::Format_ARGB32);
  if (picture.isNull()) return QCursor(Qt::ArrowCursor);
  QImage bits(picture.size(), QImage::Format_MonoLSB);
  QImage mask(picture.size(), QImage::Format_MonoLSB);
  // Index 1 is black: a set bit of the picture is black, a set bit of the mask opaque.
  const QList<QRgb> table{qRgb(255, 255, 255), qRgb(0, 0, 0)};
  bits.setColorTable(table);
  mask.setColorTable(table);
  bits.fill(0);
  mask.fill(0);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb c = picture.pixel(x, y);
      if (qAlpha(c) < 128) continue;
      mask.setPixel(x, y, 1);
      bits.setPixel(x, y, qGray(c) < 128 ? 1 : 0);
    }
  }
  return QCursor(QBitmap::fromImage(bits), QBitmap::fromImage(mask), p->hot.x(), p->hot.y());
}

QPoint ViewCursorHotSpot(int id) {
  const CursorPicture* p = Find(id);
  return p ? p->hot : QPoint(0, 0);
}

}  // namespace vorla
