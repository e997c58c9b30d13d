#pragma once
// A chart whose straight lines (the value axis's dashed grid) are each drawn once into a picture of
// their own, which every repaint copies until the line moves or its pen changes. The grid stays put
// while the days scroll and the series animate, and dashing and antialiasing its lines took about a
// fifth of each repaint. The copy is pixel for pixel what drawing the line gives.

#include <QChart>

class CachedLinesChart final : public QChart
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CachedLinesChart)
public:
    CachedLinesChart() = default;

protected:
    bool event(QEvent *event) override;
};
