#pragma once
// The round yellow "?" button that floats at the bottom-right of its parent page and opens the help
// page (the navigator's "help" destination) with its own guides and title. It keeps above the
// page's content and below what is laid over it (a drawer's scrim, a toast).

#include "model/helper_item.h"

#include <QAbstractButton>
#include <QList>
#include <QMargins>
#include <QString>

class FloatingHelperButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FloatingHelperButton)
public:
    static constexpr int kDiameter = 68;

    // Sits in parent's bottom-right corner, margin.right() and margin.bottom() from its edges.
    FloatingHelperButton(QList<HelperItem> items, QString title, QMargins margin, QWidget *parent);

    const QList<HelperItem> &items() const { return _items; }
    const QString &title() const { return _title; }
    QMargins margin() const { return _margin; }

    QSize sizeHint() const override { return {kDiameter, kDiameter}; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void paintEvent(QPaintEvent *) override;

private:
    void _place();
    void _restack();
    void _openHelp();

    const QList<HelperItem> _items;
    const QString _title;
    const QMargins _margin;
};
