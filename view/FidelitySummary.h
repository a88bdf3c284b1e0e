#pragma once
// The one status bar line that tells the user, after an extraction, how close the outlines
// came to the binarized picture.

#include <QString>

#include "core/Fidelity.h"

namespace vorla {

// Which tracer, the differing pixels with their share of the ink, the largest deviation in
// millimetres, and the specks and holes lost.
QString FidelitySummary(const FidelityReport& report, bool faithful);

}  // namespace vorla
