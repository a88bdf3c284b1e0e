#include "shell/ThreshOld.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace vorla {

CThreshOld::CThreshOld(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  setRange(kMin, kMax);
  setValue(kDefault);
  setSingleStep(1);
  setPageStep(10);
  setTickPosition(QSlider::NoTicks);
  setFocusPolicy(Qt::StrongFocus);
}

int CThreshOld::StepFor(int key) {
  switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_Up: return -5;
    case Qt::Key_PageDown:
    case Qt::Key_Down: return 5;
    case Qt::Key_Left: return -1;
    case Qt::Key_Right: return 1;
    default: return 0;
  }
}

void CThreshOld::keyPressEvent(QKeyEvent* event) {
  const int step = StepFor(event->key());
  if (step == 0) {
    QSlider::keyPressEvent(event);
    return;
  }
  setValue(value() + step);  // setValue clamps to the range
  event->accept();
}

void CThreshOld::keyReleaseEvent(QKeyEvent* event) {
  QSlider::keyReleaseEvent(event);
  if (StepFor(event->key()) != 0 && !event->isAutoRepeat()) emit Released(value());
}

void CThreshOld::mouseReleaseEvent(QMouseEvent* event) {
  QSlider::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton) emit Released(value());
}

}  // namespace vorla
