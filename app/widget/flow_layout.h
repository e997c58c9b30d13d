#pragma once

#include <QLayout>
#include <QList>

// Lays its items out left to right and wraps to a new line when the width runs out.
class FlowLayout final : public QLayout
{
public:
    explicit FlowLayout(QWidget *parent = nullptr, int spacing = 8);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(_items.size()); }
    QLayoutItem *itemAt(int index) const override { return _items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return doLayout(QRect(0, 0, width, 0), true); }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    // Each line centred in the width instead of starting at the left.
    void setCentered(bool centered) { _centered = centered; }
    // Each line at the right of the width.
    void setRightAligned(bool right) { _right = right; }
    void setGap(int gap) { _gap = gap; invalidate(); }

private:
    int doLayout(const QRect &rect, bool measureOnly) const;

    QList<QLayoutItem *> _items;
    int _gap;
    bool _centered = false;
    bool _right = false;
};
