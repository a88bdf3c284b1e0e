#include "view/FidelitySummary.h"

namespace vorla {

QString FidelitySummary(const FidelityReport& report, bool faithful) {
  return QStringLiteral(
             "%1：與影像相差 %2 像素（墨跡的 %3%），最大偏差 %4 mm，"
             "遺失墨點 %5 個、填滿孔洞 %6 個")
      .arg(faithful ? QStringLiteral("忠實描繪") : QStringLiteral("抽出輪廓"))
      .arg(report.differingPixels)
      .arg(report.differingShare * 100.0, 0, 'f', 2)
      .arg(report.largestDeviationMm, 0, 'f', 3)
      .arg(report.specksLost)
      .arg(report.holesFilled);
}

}  // namespace vorla
