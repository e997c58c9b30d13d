#pragma once
// The activity-log card: where its parts sit, and the delegate that measures and paints it.

#include "log_page_model.h"
#include "model/log_tile.h"

#include <QCache>
#include <QFont>
#include <QGlyphRun>
#include <QPixmap>
#include <QStaticText>
#include <QStyledItemDelegate>

#include <array>

// Where a card's parts sit inside its row rectangle (its top-left at 0,0).
struct LogCardGeometry
{
    QRect card;
    QRect dot;
    QRect title;
    QRect detail;   // empty when the card has no detail
    QRect time;
    int rowHeight = 0;   // the card and the gap under it
};

class LogTileDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogTileDelegate)
public:
    explicit LogTileDelegate(QObject *parent = nullptr);

    void setCompact(bool compact);
    bool compact() const { return _compact; }
    log_tile::Metrics metrics() const { return log_tile::metricsFor(_compact); }

    QFont titleFont() const;
    QFont detailFont() const;
    QFont timeFont() const;
    LogCardGeometry geometry(const log_tile::Tile &tile, int width) const;
    QString shownTitle(const log_tile::Tile &tile, int width) const;   // elided to one line
    // A card's height (with the gap under it) by its detail alone, and the same from the detail's
    // width on one line as detailAdvance gives it: 0 when only laying the detail out can tell.
    int rowHeight(const QString &detail, int width) const;
    float detailAdvance(const QString &detail) const;   // 0: no detail; -1: not plain text
    int rowHeightByAdvance(float advance, int width) const;
    // What the heights depend on beside the texts: the type, and the width when given.
    quint64 layoutKey(int width = 0) const;

    // The card's back (face, border, shadow) as one shape, and the same copied from pieces.
    static void drawCardShape(QPainter &painter, const QRect &card, int radius);
    void drawCardBack(QPainter *painter, const QRect &card) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    // The fonts and line heights of the current type, measured once for every card.
    struct Measures
    {
        bool compact = false;
        double scale = 0;
        QFont title, detail, time;
        int titleHeight = 0, timeHeight = 0, detailLine = 0;
        mutable std::array<float, 256> latin{};   // detail advances of Latin-1 characters, 0: not yet
    };
    const Measures &_measures() const;
    struct Shown
    {
        LogCardGeometry geometry;
        QStaticText title, time;
        QList<QGlyphRun> detail;
    };
    const Shown &_shown(const LogListModel &model, int row, int width) const;
    int _detailHeight(const QString &detail, int width) const;
    void drawDot(QPainter *painter, const QRect &dot) const;

    bool _compact = false;
    mutable Measures _m;
    mutable QPixmap _back;   // the card's back, to stretch
    mutable QPixmap _dot;
    mutable QCache<QByteArray, Shown> _shownCache{48};   // the cards on screen and those just left
    mutable int _backRadius = 0;
};
