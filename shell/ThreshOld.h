#pragma once
// The threshold slider of the image bar. The keys move it by 5 (Page Up/Down, Up/Down) or by
// 1 (Left/Right); the value is applied only when the user lets go (key up or mouse release),
// so a picture is binarized once per gesture, not at every step.

#include <QSlider>

namespace vorla {

class CThreshOld : public QSlider {
  Q_OBJECT

 public:
  static constexpr int kMin = 10;
  static constexpr int kMax = 246;
  static constexpr int kDefault = 128;

  explicit CThreshOld(QWidget* parent = nullptr);

 signals:
  // The user let go of the slider at this position.
  void Released(int threshold);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  static int StepFor(int key);  // 0 for keys the slider handles as usual
};

}  // namespace vorla
