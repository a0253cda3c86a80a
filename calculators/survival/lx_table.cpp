/*
 * Shows l(x) of a valuation table for one age, together with the whole column of that table in a
 * grid. LxColumnCells lays the column out as three age/value pairs. showColumn fills the grid and
 * its label from the checked table, and calcbuttonClick validates the age, writes l(age) and
 * refreshes the column. The window fills itself on opening and again on each table button. The
 * grid itself is the report's data set.
 */
#include "calculators/survival/lx_table.h"

#include "core/numbers.h"
#include "shell/form/casefile.h"
#include "shell/form/registry.h"

namespace arvale::calculators {

namespace {

constexpr int kGridColumns = 6;
constexpr int kGridRows = 40;
// There are 3 × 37 = 111 ages, so the second pair starts at 37 and the third at 74.
constexpr int kAgesPerPair = 37;  // 3 x 37 ages: 0 to 110

constexpr const char* kGrid = "lxgrid";
constexpr const char* kLabel = "lxlabel";
constexpr const char* kAnswer = "lxanswerstring";

}  // namespace

std::vector<std::vector<std::string>> LxColumnCells(const MortalityTable& table, const std::string& lead,
                                                    const std::string& thirdLead) {
    // 40 rows: a heading row, 37 age rows, and two rows that stay empty.
    std::vector<std::vector<std::string>> cells(kGridRows, std::vector<std::string>(kGridColumns));
    for (int pair = 0; pair < 3; ++pair) {
        cells[0][2 * pair] = "  Age";
        cells[0][2 * pair + 1] = "Lx Value";
        for (int k = 0; k < kAgesPerPair; ++k) {
            // For example, pair 1 with k = 0 puts age 37 in row 1, columns 2 and 3.
            const int age = pair * kAgesPerPair + k;
            cells[1 + k][2 * pair] = (pair == 2 ? thirdLead : lead) + std::to_string(age);
            cells[1 + k][2 * pair + 1] = FormatGeneral(table.lx(age));  // age 110 reads 0
        }
    }
    return cells;
}

Tform2::Tform2()
    : SurvivalForm("Tform2", "Lx Table        ", 124),
      age_(*this, {.name = "agestring", .label = "Age", .maxAge = std::nullopt, .minOnExit = false}) {
    addFrame("LX TABLE", SurvivalToolbar({.previewName = "printtable", .previewHint = "Preview and Print "}));
    addAssumptions(false, {&age_});
    // Checked as the window opens, without the click that refills the grid.
    (*this)[form::MortalityTableButtons().front().name].checked = true;
    addResults({{kAnswer, "Value of Lx"}}, {.clear = "clearbutton"});

    add(form::Label(kLabel, ""));
    form::Control grid = form::Grid(kGrid);
    grid.readOnly = true;
    grid.tabStop = false;
    // Six columns, each 100 wide.
    grid.colWidths.assign(kGridColumns, 100);
    add(std::move(grid));
    (*this)[kGrid].setGridSize(kGridColumns, kGridRows);

    caseFile = {
        .extension = "qvi",
        .filter = "Lx Table|*.qvi",
        .code = 13,
        .width = form::CaseWidth::Double,
        .wrongCodeMessage = "Wrong input for Lx Table",
    };
    // The case file stores only the age and the mortality table.
    caseFile.fields = {age_.caseField(), mortality_.caseField()};
    reportTemplate = "lxtable";
    // The report prints the grid's cells as they stand.
    reportDataSets["frxUserDataSet1"] = kGrid;

    on("FormCreate", [this] { FormCreate(); });
    on("calcbuttonClick", [this] { calcbuttonClick(); });
    on("clearbuttonClick", [this] { clearAssumptions(); });
    for (const form::TableButton& b : form::MortalityTableButtons()) {
        const int code = b.code;
        on(mortality_.buttonName(code) + "Click", [this, code] { tableButtonClick(code); });
    }
}

// The column is shown before the calculation, so the grid is filled even if the age is refused.
void Tform2::FormCreate() {
    showColumn();
    calcbuttonClick();
}

void Tform2::showColumn(const std::string& thirdLead) {
    form::Control& grid = (*this)[kGrid];
    grid.cells = LxColumnCells(mortality_.table(), "    ", thirdLead);
    ++grid.revision;
    (*this)[kLabel].caption = "Mortality Table " + mortality_.table().name();
}

void Tform2::calcbuttonClick() {
    const int age = age_.read();
    if (!age_.accepts(age)) return;  // a negative age is before any table
    // Focus returns to the age once it is accepted.
    setFocus(age_.name());
    const double lx = mortality_.table().lx(age);  // 0 from age 110 on
    // The column is refilled so that the grid shows the same table that l(age) was read from.
    showColumn();
    form::ResultWriter(*this).general(kAnswer, lx).commit();
}

// Results are marked stale first. They stay stale if the age below is refused.
void Tform2::tableButtonClick(int code) {
    MarkResultsStale();
    // The column does not depend on the age: an emptied age still shows the table chosen.
    if (form::IsBlank((*this)[age_.name()].text)) {
        showColumn();
        return;
    }
    calcbuttonClick();
    // The current table's refill sets the ages of the third pair one blank closer.
    if (resultsCurrent()) showColumn(code == form::MortalityTableButtons().front().code ? "   " : "    ");
}

// The report's title names the checked table. Its rows come from the grid data set.
void Tform2::reportValues(form::ReportValues& v) { v.set("table", mortality_.tableName() + " Lx Values"); }

ARVALE_REGISTER_WINDOW(Tform2, "LxTabls1");

}  // namespace arvale::calculators
