#include "view/FidelitySummary.h"

#include "ui/StringTable.h"

namespace vorla {

QString FidelitySummary(const FidelityReport& report, bool faithful) {
  return VorlaString(str::kFidelitySummary)
      .arg(faithful ? VorlaString(str::kFaithfulTracer) : VorlaString(str::kStandardTracer))
      .arg(report.differingPixels)
      .arg(report.differingShare * 100.0, 0, 'f', 2)
      .arg(report.largestDeviationMm, 0, 'f', 3)
      .arg(report.specksLost)
      .arg(report.holesFilled);
}

}  // namespace vorla
