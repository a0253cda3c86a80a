#pragma once
// Charts (ControlKind::Chart): the control's report::Chart drawn with Qt Charts, the bar series as
// bars side by side in each category and the line series through the categories, the value axis on
// the same round ticks as the printed chart. Redrawn only when the control's `revision` moved.

#include <memory>

#include "shell/qt/control_view.h"

namespace arvale::qt {

std::unique_ptr<ControlView> MakeChartView(ViewHost& host, form::Control& control);

}  // namespace arvale::qt
