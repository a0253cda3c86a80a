#include "shell/qt/chart_view.h"

#include <QBarCategoryAxis>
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

#include "shell/form/form.h"

namespace arvale::qt {

namespace {

QColor Rgb(std::uint32_t rgb) {
    return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF));
}

class ChartControlView final : public ControlView {
public:
    using ControlView::ControlView;

    void create() override {
        chart_ = new QChart;
        chart_->legend()->setAlignment(Qt::AlignBottom);
        chart_->setBackgroundRoundness(0);
        view_ = new QChartView(chart_, host_.hostWidget());
        view_->setRenderHint(QPainter::Antialiasing);
        view_->setFocusPolicy(Qt::NoFocus);
        const int em = QFontMetrics(view_->font()).height();
        view_->setMinimumSize(em * 30, em * 20);
        setWidget(view_);
    }

    bool inTabOrder() const override { return false; }

protected:
    Placement placement() const override { return Placement::Block; }

    void refreshKind() override {
        if (drawn_ && shownRevision_ == control_.revision) return;
        drawn_ = true;
        shownRevision_ = control_.revision;
        draw(control_.chart);
    }

private:
    void draw(const report::Chart& data) {
        chart_->removeAllSeries();
        for (QAbstractAxis* axis : chart_->axes()) {
            chart_->removeAxis(axis);
            delete axis;
        }
        chart_->setTitle(ToQString(data.title));
        if (data.Empty()) return;

        QStringList categories;
        for (const std::string& c : data.categories) categories << ToQString(c);
        auto* x = new QBarCategoryAxis;
        x->append(categories);
        QFont small = x->labelsFont();
        small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.85));
        x->setLabelsFont(small);
        chart_->addAxis(x, Qt::AlignBottom);

        // The value axis: the printed chart's round ticks, labelled the same way ("$1,250,000").
        double lo = 0, hi = 0;
        for (const report::ChartSeries& s : data.series)
            for (double v : s.values)
                if (std::isfinite(v)) lo = std::min(lo, v), hi = std::max(hi, v);
        const report::ChartScale scale = report::NiceScale(lo, hi, 6);
        auto* y = new QCategoryAxis;
        y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        y->setRange(scale.low, scale.high);
        y->setStartValue(scale.low - scale.step * 1e-6);
        for (int k = 0; k < scale.Ticks(); ++k)
            y->append(ToQString(report::AxisLabel(scale.Tick(k), scale.step, data.currency)), scale.Tick(k));
        y->setLabelsFont(small);
        chart_->addAxis(y, Qt::AlignLeft);

        QBarSeries* bars = nullptr;
        const qsizetype count = categories.size();
        for (const report::ChartSeries& s : data.series) {
            const qsizetype n = std::min<qsizetype>(count, static_cast<qsizetype>(s.values.size()));
            if (s.style == report::SeriesStyle::Bars) {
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
    }

    QChart* chart_ = nullptr;
    QChartView* view_ = nullptr;
    std::uint64_t shownRevision_ = 0;
    bool drawn_ = false;
};

}  // namespace

std::unique_ptr<ControlView> MakeChartView(ViewHost& host, form::Control& control) {
    return std::make_unique<ChartControlView>(host, control);
}

}  // namespace arvale::qt
