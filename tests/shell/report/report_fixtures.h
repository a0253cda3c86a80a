// Bindings shared by the report tests: the values a life-factors window would give, a fixed "today"
// and a schedule grid of any length.
#pragma once

#include <string>
#include <vector>

#include "shell/report/report.h"

namespace arvale::report::testing {

inline constexpr std::chrono::year_month_day kToday{std::chrono::year{2024}, std::chrono::month{3},
                                                    std::chrono::day{7}};

inline ValueHandler LifeFactorValues() {
  return ValueTable({{"interest", "6.2"},
                     {"frequency", "Quarterly"},
                     {"numberoflives", "2"},
                     {"agelabel", "Ages:"},
                     {"age1", "65"},
                     {"age2", "62"},
                     {"lifeestate", "0.52414"},
                     {"remainder", "0.47586"},
                     {"annuity", "8.4539"},
                     {"adjustment", "1.0225"},
                     {"adjustedannuity", "8.6441"}});
}

// A schedule grid: a heading row and then `rows` data rows.
inline std::vector<std::vector<std::string>> ScheduleGrid(int rows) {
  std::vector<std::vector<std::string>> grid{{"Number", "Payment"}};
  for (int i = 1; i <= rows; ++i) grid.push_back({std::to_string(i), "$599.55"});
  return grid;
}

inline Template Embedded(const char* name) {
  std::string_view text = TemplateText(name);
  return ParseTemplate(text, name);
}

}  // namespace arvale::report::testing
