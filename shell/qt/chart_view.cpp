/*
 * Draws a control's report::Chart with Qt Charts and redraws it only when the control's revision
 * differs from the one last drawn. refreshKind decides whether to redraw, draw throws away every
 * axis and series and builds them again from the data, and labelCategories chooses which category
 * labels the x axis shows for the current plot width. labelCategories runs at the end of each draw
 * and again on every resize that ResizingChartView reports. The x axis pointer x_ is shared by
 * draw and labelCategories, and stays null until a chart with data has been drawn.
 */
#include "shell/qt/chart_view.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QFontMetrics>
#include <QLineSeries>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "shell/form/form.h"

namespace arvale::qt {

namespace {

QColor Rgb(std::uint32_t rgb) {
    // Only the low 24 bits count, read as red, green and blue bytes: 0x1A2B3C gives red 0x1A,
    // green 0x2B and blue 0x3C.
    return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF));
}

// A chart view that tells its owner when its size changed: how many category labels fit depends on
// the width.
class ResizingChartView final : public QChartView {
public:
    ResizingChartView(QChart* chart, QWidget* parent, std::function<void()> resized)
        : QChartView(chart, parent), resized_(std::move(resized)) {}

protected:
    void resizeEvent(QResizeEvent* event) override {
        // The base handles the resize first, so the chart has taken its new size before the owner
        // is told.
        QChartView::resizeEvent(event);
        if (resized_) resized_();
    }

private:
    std::function<void()> resized_;
};

class ChartControlView final : public ControlView {
public:
    using ControlView::ControlView;

    void create() override {
        chart_ = new QChart;
        chart_->legend()->setAlignment(Qt::AlignBottom);
        chart_->setBackgroundRoundness(0);
        // Each resize chooses the category labels again; labelCategories returns at once while x_
        // is null, so a resize before the first draw does nothing.
        view_ = new ResizingChartView(chart_, host_.hostWidget(), [this] { labelCategories(); });
        view_->setRenderHint(QPainter::Antialiasing);
        view_->setFocusPolicy(Qt::NoFocus);
        // The minimum size is counted in font line heights so it grows with the font: a 16-pixel
        // line gives 512 by 416 pixels.
        const int em = QFontMetrics(view_->font()).height();
        view_->setMinimumSize(em * 32, em * 26);  // about as tall as a schedule of twenty rows beside it
        setWidget(view_);
    }

    bool inTabOrder() const override { return false; }

protected:
    Placement placement() const override { return Placement::Block; }

    void refreshKind() override {
        // The first refresh always draws; after that only a new revision redraws, and refreshes
        // for enabled, visible or hint changes leave the chart as it is.
        if (drawn_ && shownRevision_ == control_.revision) return;
        drawn_ = true;
        shownRevision_ = control_.revision;
        draw(control_.chart);
    }

private:
    void draw(const report::Chart& data) {
        // removeAxis hands each axis back to the caller, so it is deleted here; x_ is cleared
        // first so a resize during an early return finds no axis to label.
        chart_->removeAllSeries();
        x_ = nullptr;
        for (QAbstractAxis* axis : chart_->axes()) {
            chart_->removeAxis(axis);
            delete axis;
        }
        chart_->setTitle(ToQString(data.title));
        // An empty chart shows only its title, with no axes and no series.
        if (data.Empty()) return;

        categories_.clear();
        for (const std::string& c : data.categories) categories_ << ToQString(c);
        // Categories sit at 0, 1, 2, ... (where the bars are drawn); the axis labels as many of them
        // as the width allows, as the printed chart does.
        auto* x = new QCategoryAxis;
        x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        // Half a category of margin on each side: 4 categories span -0.5 to 3.5, so each group of
        // bars is centred on its whole-number position.
        x->setRange(-0.5, static_cast<double>(categories_.size()) - 0.5);
        x->setGridLineVisible(false);
        QFont small = x->labelsFont();
        // The labels are 85% of the axis font, and never smaller than 6 points.
        small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.85));
        x->setLabelsFont(small);
        chart_->addAxis(x, Qt::AlignBottom);
        x_ = x;

        // The value axis: the printed chart's round ticks, labelled the same way ("$1,250,000").
        double lo = 0, hi = 0;
        // lo and hi start at 0, so the value axis always includes zero; NaN and infinite values
        // are skipped. For example, values 120 and 480 give lo 0 and hi 480.
        for (const report::ChartSeries& s : data.series)
            for (double v : s.values)
                if (std::isfinite(v)) lo = std::min(lo, v), hi = std::max(hi, v);
        const report::ChartScale scale = report::NiceScale(lo, hi, 6);
        auto* y = new QCategoryAxis;
        y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        y->setRange(scale.low, scale.high);
        // Each appended category ends at its tick value; starting a millionth of a step below the
        // low tick gives the first category, which ends at the low tick, a width above zero.
        y->setStartValue(scale.low - scale.step * 1e-6);
        for (int k = 0; k < scale.Ticks(); ++k)
            y->append(ToQString(report::AxisLabel(scale.Tick(k), scale.step, data.currency)), scale.Tick(k));
        y->setLabelsFont(small);
        chart_->addAxis(y, Qt::AlignLeft);

        QBarSeries* bars = nullptr;
        const qsizetype count = categories_.size();
        for (const report::ChartSeries& s : data.series) {
            // Values beyond the number of categories are dropped, and a short series stops early:
            // 10 categories and 12 values plot 10 points.
            const qsizetype n = std::min<qsizetype>(count, static_cast<qsizetype>(s.values.size()));
            if (s.style == report::SeriesStyle::Bars) {
                // All bar series share one QBarSeries so their bars stand side by side in each
                // category; it is added to the chart after the loop.
                if (!bars) bars = new QBarSeries;
                auto* set = new QBarSet(ToQString(s.name));
                set->setColor(Rgb(s.rgb));
                set->setBorderColor(Rgb(s.rgb));
                for (qsizetype c = 0; c < n; ++c) *set << s.values[static_cast<std::size_t>(c)];
                bars->append(set);
            } else {
                auto* line = new QLineSeries;
                line->setName(ToQString(s.name));
                QPen pen(Rgb(s.rgb));
                pen.setWidthF(2.0);
                line->setPen(pen);
                // Line points sit at the category index, the same x as the centres of the bar
                // groups.
                for (qsizetype c = 0; c < n; ++c) line->append(static_cast<double>(c), s.values[static_cast<std::size_t>(c)]);
                chart_->addSeries(line);
                line->attachAxis(x);
                line->attachAxis(y);
            }
        }
        if (bars) {
            bars->setBarWidth(0.7);
            chart_->addSeries(bars);
            bars->attachAxis(x);
            bars->attachAxis(y);
        }
        // Labels can only be chosen once the new x axis exists.
        labelCategories();
    }

    // Every category when the labels fit side by side, else every 2nd, 5th, 10th... and the first
    // when there is room for it.
    void labelCategories() {
        if (!x_) return;
        // Each call rebuilds the labels for the current width, so any labels left from an earlier
        // call are removed first.
        for (const QString& label : x_->categoriesLabels()) x_->remove(label);
        const qsizetype count = categories_.size();
        if (count == 0) return;
        const QFontMetrics fm(x_->labelsFont());
        int widest = 0;
        for (const QString& c : categories_) widest = std::max(widest, fm.horizontalAdvance(c));
        const double needed = widest + fm.averageCharWidth() * 1.5;
        // Pixel width available per category; the floor of 1 keeps it above zero before the plot
        // area has a size.
        const double slot = std::max(1.0, chart_->plotArea().width()) / static_cast<double>(count);
        qsizetype every = 1;
        // This takes the first step whose labels fit, and stays at 1000 when none does. For
        // example, a slot of 12 pixels and a need of 50 tries 12, then 24, then 60, which fits, so
        // every is 5.
        for (qsizetype e : {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000}) {
            every = e;
            if (slot * static_cast<double>(e) >= needed) break;
        }
        x_->setStartValue(-0.5);
        for (qsizetype c = 0; c < count; ++c) {
            // The labels fall on indices 4, 9, 14... when every is 5. Index 0 is labelled as well
            // when every - 1 slots hold a label: with 12-pixel slots, 4 × 12 = 48 is less than 50,
            // so it is left out, while 13-pixel slots give 52 and it is shown.
            const bool first = c == 0 && (every == 1 || slot * static_cast<double>(every - 1) >= needed);
            if (first || (c + 1) % every == 0) x_->append(categories_[c], static_cast<double>(c));
        }
    }

    QChart* chart_ = nullptr;
    QChartView* view_ = nullptr;
    QCategoryAxis* x_ = nullptr;  // owned by the chart
    QStringList categories_;
    // The revision last drawn; it only counts once drawn_ is set.
    std::uint64_t shownRevision_ = 0;
    bool drawn_ = false;
};

}  // namespace

// The factory MakeControlView uses for ControlKind::Chart.
std::unique_ptr<ControlView> MakeChartView(ViewHost& host, form::Control& control) {
    return std::make_unique<ChartControlView>(host, control);
}

}  // namespace arvale::qt
