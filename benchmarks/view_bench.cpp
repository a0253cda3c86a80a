// Timings of the Qt view on a schedule window as the coming calculators have them: a frame with its
// toolbar, a dozen inputs, results, and a schedule grid of 5 columns (360 monthly rows, or 10,000
// rows as the economic analysis windows have). Every figure includes painting the window on the
// off-screen platform, so it is what the user waits for; a frame is 16 ms.
//
//   Keystroke/360         one key typed into an input while the grid is on screen
//   FillAndShow/360       Calculate writes all 360 x 5 cells and the window shows them
//   FillAndShow/10000     the same for 10,000 rows
//   ResizeFillAndShow/... the same when the number of rows changes (the table model is reset)
//   FillModelOnly/...     the same Calculate without a view: the window model's own share
//   RefreshUnchanged/...  bringing an unchanged window up to date

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <memory>
#include <string>

#include "shell/form/calculator.h"
#include "shell/form/registry.h"
#include "shell/form/services.h"
#include "shell/qt/form_view.h"
#include "shell/qt/grid_view.h"
#include "shell/qt/style.h"

namespace {

using namespace arvale;

class TScheduleBenchForm : public form::CalculatorForm {
public:
    int rows = 360;
    int pass = 0;

    TScheduleBenchForm() : CalculatorForm("TScheduleBenchForm", "Schedule", 1) {
        addFrame("Payment schedule");
        add(form::Group("assumptionsbox", "Assumptions"));
        for (int k = 1; k <= 12; ++k)
            add(form::Edit("input" + std::to_string(k), "Input " + std::to_string(k), "assumptionsbox", 10)).sameRow =
                k % 2 == 0;
        form::Control results = form::Group("resultsbox", "Results");
        results.sameRow = true;
        add(std::move(results));
        for (int k = 1; k <= 6; ++k) add(form::Result("result" + std::to_string(k), "Result " + std::to_string(k), "resultsbox"));
        add(form::Button("calcbutton", form::kCalculateCaption, "resultsbox"));
        form::Control grid = form::Grid("schedule");
        grid.colWidths = {50, 110, 110, 110, 120};
        grid.fixedCols = 1;
        grid.setGridSize(5, 1);
        const char* headings[] = {"Month", "Payment", "Interest", "Principal", "Balance"};
        for (int col = 0; col < 5; ++col) grid.setCell(col, 0, headings[col]);
        add(std::move(grid));
        firstInput = "input1";

        for (int k = 1; k <= 12; ++k) on("input" + std::to_string(k) + "Change", [this] { MarkResultsStale(); });
        on("calcbuttonClick", [this] {
            ++pass;
            form::Control& g = (*this)["schedule"];
            g.setGridSize(5, rows + 1);
            double balance = 250000.0 + pass;
            for (int row = 1; row <= rows; ++row) {
                const double interest = balance * 0.055 / 12;
                const double principal = 1419.47 - interest;
                balance -= principal;
                char text[32];
                g.setCell(0, row, std::to_string(row));
                g.setCell(1, row, "$1,419.47");
                std::snprintf(text, sizeof text, "%.2f", interest);
                g.setCell(2, row, text);
                std::snprintf(text, sizeof text, "%.2f", principal);
                g.setCell(3, row, text);
                std::snprintf(text, sizeof text, "%.2f", balance);
                g.setCell(4, row, text);
            }
            for (int k = 1; k <= 6; ++k) setText("result" + std::to_string(k), std::to_string(pass * k));
            MarkResultsCurrent();
        });
    }
};
ARVALE_REGISTER_WINDOW(TScheduleBenchForm, "");

struct Window {
    form::RecordingServices services;
    std::unique_ptr<qt::FormView> view;

    explicit Window(int rows) {
        auto f = form::CreateWindow("TScheduleBenchForm", services);
        static_cast<TScheduleBenchForm&>(*f).rows = rows;
        view = std::make_unique<qt::FormView>(std::move(f));
        view->resize(1200, 800);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get())) std::fprintf(stderr, "the window was not shown\n");
        QTest::qWait(50);
    }
    template <typename W>
    W* widget(const char* name) {
        return qobject_cast<W*>(view->widgetFor(name));
    }
    void settle() { QCoreApplication::processEvents(); }  // layout and painting, as the user sees it
};

void BM_Keystroke(benchmark::State& state) {
    Window w(static_cast<int>(state.range(0)));
    QTest::mouseClick(w.widget<QPushButton>("calcbutton"), Qt::LeftButton);  // the grid full, results current
    w.settle();
    auto* input = w.widget<QLineEdit>("input3");
    QTest::mouseClick(input, Qt::LeftButton);
    w.settle();
    int n = 0;
    for (auto _ : state) {
        // A digit, then Backspace: both are keystrokes, and the field stays short.
        QTest::keyClick(input, (n++ % 2 == 0) ? Qt::Key_5 : Qt::Key_Backspace);
        w.settle();
    }
    state.counters["refreshes/key"] =
        benchmark::Counter(static_cast<double>(w.view->refreshCount()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Keystroke)->Arg(360)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FillAndShow(benchmark::State& state) {
    Window w(static_cast<int>(state.range(0)));
    auto* calc = w.widget<QPushButton>("calcbutton");
    auto* table = w.widget<qt::GridTable>("schedule");
    auto* model = static_cast<qt::GridModel*>(table->model());
    const std::uint64_t readsBefore = model->cellReads();
    for (auto _ : state) {
        QTest::mouseClick(calc, Qt::LeftButton);  // every cell written anew
        w.settle();
    }
    state.counters["cells read/fill"] = benchmark::Counter(static_cast<double>(model->cellReads() - readsBefore),
                                                           benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FillAndShow)->Arg(360)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A Calculate that changes the number of rows (every other time one row more): the table model is
// reset, as on the first Calculate of a window or after a change of term.
void BM_ResizeFillAndShow(benchmark::State& state) {
    Window w(static_cast<int>(state.range(0)));
    auto& f = static_cast<TScheduleBenchForm&>(w.view->form());
    auto* calc = w.widget<QPushButton>("calcbutton");
    int n = 0;
    for (auto _ : state) {
        f.rows = static_cast<int>(state.range(0)) + (n++ % 2);
        QTest::mouseClick(calc, Qt::LeftButton);
        w.settle();
    }
}
BENCHMARK(BM_ResizeFillAndShow)->Arg(360)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same Calculate without any view: what the window model itself costs.
void BM_FillModelOnly(benchmark::State& state) {
    form::RecordingServices services;
    auto f = form::CreateWindow("TScheduleBenchForm", services);
    static_cast<TScheduleBenchForm&>(*f).rows = static_cast<int>(state.range(0));
    for (auto _ : state) f->click("calcbutton");
}
BENCHMARK(BM_FillModelOnly)->Arg(360)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RefreshUnchanged(benchmark::State& state) {
    Window w(static_cast<int>(state.range(0)));
    QTest::mouseClick(w.widget<QPushButton>("calcbutton"), Qt::LeftButton);
    w.settle();
    for (auto _ : state) {
        w.view->refresh();
        w.settle();
    }
}
BENCHMARK(BM_RefreshUnchanged)->Arg(360)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    arvale::qt::ApplyApplicationStyle(app);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
