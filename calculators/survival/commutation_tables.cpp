/*
 * Fills the commutation window. On calculate, CommutationColumns builds D, M, N and R for every
 * age at the rate and table. That one vector then feeds the visible grid (one age per row), the
 * hidden schedule (two ages per row), which the report reads as its data set, and the four factor
 * fields for the chosen age. CommutationScale gives a scale that appears as a note under the
 * results and in the report. The overrides of MarkResultsStale and MarkResultsCurrent recolour the
 * grid along with the base-class fields, so the columns turn grey whenever the factors do.
 */
#include "calculators/survival/commutation_tables.h"

#include "core/numbers.h"
#include "shell/form/casefile.h"
#include "shell/form/registry.h"

namespace arvale::calculators {

namespace {

constexpr const char* kGrid = "commutationgrid";
constexpr const char* kSchedule = "commutationschedule";  // hidden: the rows as the report prints them
constexpr const char* kScaleLabel = "scalelabel";
constexpr int kAges = kMortalityAges;           // 0..109
// With 110 ages this gives (110 + 1) / 2 = 55 rows, with ages 0–54 on the left.
constexpr int kScheduleRows = (kAges + 1) / 2;  // 55 ages a side
const std::vector<std::string> kHeadings = {"Age", "D Factor", "M Factor", "N Factor", "R Factor"};

std::vector<std::string> Row(int age, const CommutationFactors& f) {
    return {std::to_string(age), FormatCommutationFactor(f.d), FormatCommutationFactor(f.m),
            FormatCommutationFactor(f.n), FormatCommutationFactor(f.r)};
}

// The note is empty unless the scale is above 1. Otherwise it names the scale in general number
// format.
std::string ScaleNote(double scale) { return scale > 1 ? "Each factor is multiplied by " + FormatGeneral(scale) : ""; }

}  // namespace

// One row for each entry of columns, with the entry's index as its age. An empty vector gives only
// the heading row.
std::vector<std::vector<std::string>> CommutationGridCells(const std::vector<CommutationFactors>& columns) {
    std::vector<std::vector<std::string>> cells = {kHeadings};
    for (int age = 0; age < static_cast<int>(columns.size()); ++age) cells.push_back(Row(age, columns[age]));
    return cells;
}

// Row k carries age k on the left and age k + rows on the right. For example, 110 ages give 55
// rows: row 0 pairs ages 0 and 55, and row 54 pairs ages 54 and 109. With an odd count such as 5,
// rows = 3 and row 2 has no right half.
std::vector<std::vector<std::string>> CommutationScheduleCells(const std::vector<CommutationFactors>& columns) {
    std::vector<std::string> heading = kHeadings;
    heading.insert(heading.end(), kHeadings.begin(), kHeadings.end());
    std::vector<std::vector<std::string>> cells = {heading};
    const int ages = static_cast<int>(columns.size());
    const int rows = (ages + 1) / 2;
    for (int k = 0; k < rows; ++k) {
        std::vector<std::string> row = Row(k, columns[k]);
        if (k + rows < ages) {
            const std::vector<std::string> right = Row(k + rows, columns[k + rows]);
            row.insert(row.end(), right.begin(), right.end());
        } else {
            // The row is padded with empty strings so that every row is as wide as the doubled
            // heading.
            row.resize(2 * kHeadings.size());
        }
        cells.push_back(std::move(row));
    }
    return cells;
}

Tform4::Tform4()
    : SurvivalForm("Tform4", "Commutation Tables", 129,
                   {.names = {{kTable90CM, "Table90CMbutton"}, {kTable80CNSMT, "Table80cnsmtbutton"}}}),
      age_(*this, {.name = "age", .label = "Age", .minOnExit = false}) {
    addFrame("COMMUTATION TABLES ", SurvivalToolbar({.previewHint = "Preview and Print", .ratesPage = true}));
    addAssumptions(true, {&age_});
    addResultsBox();
    for (const auto& [name, label] : {std::pair{"dx_string", "D Factor"}, std::pair{"mx_string", "M Factor"},
                                      std::pair{"nx_string", "N Factor"}, std::pair{"rx_string", "R Factor"}})
        addResult({name, label, 139});
    add(form::Label(kScaleLabel, "", "resultsbox"));
    addCalculateRow();

    // The grid starts silver, matching results that have not been calculated yet.
    // MarkResultsCurrent turns it white.
    form::Control grid = form::Grid(kGrid);
    grid.readOnly = true;
    grid.tabStop = false;
    grid.colour = form::colour::Silver;
    grid.colWidths = {50, 110, 110, 110, 110};
    add(std::move(grid));
    // Never shown: it exists only as the report's data set.
    form::Control schedule = form::Grid(kSchedule);
    schedule.visible = false;
    add(std::move(schedule));
    // The headings from the start, the rows once calculated.
    const std::vector<CommutationFactors> none;
    (*this)[kGrid].cells = CommutationGridCells(none);
    (*this)[kGrid].setGridSize(static_cast<int>(kHeadings.size()), kAges + 1);
    (*this)[kSchedule].cells = CommutationScheduleCells(none);
    (*this)[kSchedule].setGridSize(2 * static_cast<int>(kHeadings.size()), kScheduleRows + 1);

    // The case file uses code 15 in the Real48 width and stores the rate, the age and the
    // mortality table, in that order.
    caseFile = {
        .extension = "qvj",
        .filter = "Commutation Factors|*.qvj",
        .code = 15,
        .width = form::CaseWidth::Real48,
        .wrongCodeMessage = "Wrong input for this commutation factors",
    };
    caseFile.fields = {form::FixedField(*this, "interestrate", 1), age_.caseField(), mortality_.caseField()};
    reportTemplate = "commutation";
    // The report prints the hidden two-abreast schedule, not the visible grid.
    reportDataSets["frxUserDataSet1"] = kSchedule;

    on("calcbuttonClick", [this] { calcbuttonClick(); });
    on("BitBtn8Click", [this] { clearAssumptions(); });
}

// The columns belong to the rate and table of the last calculation: grey with the factors.
void Tform4::MarkResultsStale() {
    CalculatorForm::MarkResultsStale();
    if (form::Control* grid = find(kGrid)) grid->colour = form::colour::Silver;
}

void Tform4::MarkResultsCurrent() {
    CalculatorForm::MarkResultsCurrent();
    if (form::Control* grid = find(kGrid)) grid->colour = form::colour::White;
}

void Tform4::calcbuttonClick() {
    // The rate field is a percent: 5.2 becomes 0.052.
    const double i = rates_.rate() / 100;
    const std::optional<std::vector<int>> ages = readAges();
    // If the age is not accepted, nothing is recalculated and the grid keeps its last cells.
    if (!ages) return;
    const int x = ages->front();
    const std::vector<CommutationFactors> columns = CommutationColumns(mortality_.table(), i);
    // The factor fields show the same entry that the grid highlights for age x.
    const CommutationFactors& f = columns[static_cast<std::size_t>(x)];
    form::Control& grid = (*this)[kGrid];
    grid.cells = CommutationGridCells(columns);
    // Both grids get fresh cells and a bumped revision at each calculation.
    ++grid.revision;
    // The age of the fields is the grid's current row, scrolled into view beside its neighbours.
    grid.row = x + grid.fixedRows;
    // Column 0, the age, is selected in the current row.
    grid.col = 0;
    form::Control& schedule = (*this)[kSchedule];
    schedule.cells = CommutationScheduleCells(columns);
    ++schedule.revision;
    // Kept in a member so that reportValues prints the note of the last calculation, not one for a
    // rate edited since.
    scale_ = CommutationScale(i);
    (*this)[kScaleLabel].caption = ScaleNote(scale_);
    form::ResultWriter(*this)
        .text("dx_string", FormatCommutationFactor(f.d))
        .text("mx_string", FormatCommutationFactor(f.m))
        .text("nx_string", FormatCommutationFactor(f.n))
        .text("rx_string", FormatCommutationFactor(f.r))
        .commit();
    setFocus(firstInput);
}

// The report prints the age and the four factors as the fields show them, with the rate and the
// assumptions. The scale note is computed from scale_.
void Tform4::reportValues(form::ReportValues& v) {
    v.fields({{"age", age_.name()},
              {"dfactor", "dx_string"},
              {"mfactor", "mx_string"},
              {"nfactor", "nx_string"},
              {"rfactor", "rx_string"},
              {"rate", "interestrate"}});
    v.set("scalenote", ScaleNote(scale_));
    reportAssumptions(v);
}

ARVALE_REGISTER_WINDOW(Tform4, "CommutationTables1");

}  // namespace arvale::calculators
