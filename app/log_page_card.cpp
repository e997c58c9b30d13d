#include "log_page_card.h"

#include "widget/theme.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using log_tile::Tile;

namespace {

const QColor kBorder = theme::logCardBorder();
const QColor kShadow = theme::logCardShadow();
const QColor kDetail = theme::logDetail();
const QColor kTime = theme::logTime();

int lineHeight(const QFont &font, double factor)
{
    const double px = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
    return std::max(QFontMetrics(font).height(), int(std::lround(px * factor)));
}

// The detail's lines broken to width; each line's top-left inside the layout.
int layOutDetail(QTextLayout &layout, int width, int lineStep)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int y = 0;
    const int lead = (lineStep - QFontMetrics(layout.font()).height()) / 2;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y + lead));
        y += lineStep;
    }
    layout.endLayout();
    return y;
}

} // namespace

// A white card with its border and a soft shadow 6 px down: a few widening, fading layers in
// place of a blur.
void LogTileDelegate::drawCardShape(QPainter &painter, const QRect &rect, int radius)
{
    const QRectF card = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        QColor c = kShadow;
        c.setAlphaF(kShadow.alphaF() * (4 - i) / 4.0);
        painter.setBrush(c);
        painter.drawRoundedRect(card.translated(0, 2 + i).adjusted(-i / 2.0, 0, i / 2.0, i), radius + i, radius + i);
    }
    painter.setBrush(Qt::white);
    painter.setPen(QPen(kBorder, 1));
    painter.drawRoundedRect(card, radius, radius);
}

LogTileDelegate::LogTileDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void LogTileDelegate::setCompact(bool compact)
{
    if (_compact == compact)
        return;
    _compact = compact;
    emit sizeHintChanged({});
}

QFont LogTileDelegate::titleFont() const
{
    return theme::shownFont(metrics().titlePx, QFont::Bold);
}

QFont LogTileDelegate::detailFont() const
{
    return theme::shownFont(metrics().detailPx);
}

QFont LogTileDelegate::timeFont() const
{
    return theme::shownFont(metrics().timePx);
}

const LogTileDelegate::Measures &LogTileDelegate::_measures() const
{
    const double scale = theme::currentTextScale().factor;
    if (_m.compact != _compact || _m.scale != scale || _m.titleHeight == 0) {
        _m = Measures{};
        _m.compact = _compact;
        _m.scale = scale;
        _m.title = titleFont();
        _m.detail = detailFont();
        _m.time = timeFont();
        _m.titleHeight = QFontMetrics(_m.title).height();
        _m.timeHeight = QFontMetrics(_m.time).height();
        _m.detailLine = lineHeight(_m.detail, metrics().detailLineHeight);
    }
    return _m;
}

// A card's height asks for the detail's lines at every width of the list, for thousands of
// cards: a detail of plain Latin text that is clearly narrower than the line takes one line
// without being laid out (its characters' advances, summed, with room to spare for kerning).
float LogTileDelegate::detailAdvance(const QString &detail) const
{
    if (detail.isEmpty())
        return 0;
    const Measures &m = _measures();
    float advance = 0;
    for (const QChar c : detail) {
        const ushort u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u > 0xff)
            return -1;
        float &a = m.latin[u];
        if (a == 0)
            a = float(QFontMetricsF(m.detail).horizontalAdvance(c));
        advance += a;
    }
    return std::max(advance, 1e-3f);   // never 0, which is no detail
}

int LogTileDelegate::rowHeightByAdvance(float advance, int width) const
{
    const log_tile::Metrics m = metrics();
    const Measures &f = _measures();
    const int inner = std::max(1, width - 2 * m.padding);
    const int bare = m.padding + f.titleHeight + 2 * m.gap + f.timeHeight + m.padding + m.cardGap;
    if (advance == 0)
        return bare;
    if (advance > 0 && advance <= inner * 0.9f - 2)
        return bare + f.detailLine;
    return 0;
}

int LogTileDelegate::rowHeight(const QString &detail, int width) const
{
    if (const int h = rowHeightByAdvance(detailAdvance(detail), width))
        return h;
    Tile texts;   // only the detail varies between cards
    texts.detail = detail;
    return geometry(texts, width).rowHeight;
}

int LogTileDelegate::_detailHeight(const QString &detail, int width) const
{
    const Measures &m = _measures();
    const float advance = detailAdvance(detail);
    if (advance > 0 && advance <= width * 0.9f - 2)
        return m.detailLine;
    QTextLayout layout(detail, m.detail);
    return layOutDetail(layout, width, m.detailLine);
}

quint64 LogTileDelegate::layoutKey(int width) const
{
    const Measures &m = _measures();
    // Never 0, which marks nothing measured yet.
    return (quint64(std::max(0, width)) << 32) | (quint64(m.compact) << 31) | (quint64(std::lround(m.scale * 1000)) << 1) | 1;
}

QString LogTileDelegate::shownTitle(const Tile &tile, int width) const
{
    const log_tile::Metrics m = metrics();
    const int titleWidth = std::max(1, std::max(1, width - 2 * m.padding) - m.dot - m.dotGap);
    return QFontMetrics(_measures().title).elidedText(log_tile::title(tile), Qt::ElideRight, titleWidth);
}

LogCardGeometry LogTileDelegate::geometry(const Tile &tile, int width) const
{
    const log_tile::Metrics m = metrics();
    const Measures &f = _measures();
    LogCardGeometry g;
    const int inner = std::max(1, width - 2 * m.padding);
    int y = m.padding;
    const int titleHeight = f.titleHeight;
    g.dot = QRect(m.padding, y + (titleHeight - m.dot) / 2, m.dot, m.dot);
    g.title = QRect(m.padding + m.dot + m.dotGap, y, std::max(1, inner - m.dot - m.dotGap), titleHeight);
    y += titleHeight + m.gap;
    if (!tile.detail.isEmpty()) {
        const int h = _detailHeight(tile.detail, inner);
        g.detail = QRect(m.padding, y, inner, h);
        y += h;
    }
    y += m.gap;
    const int timeHeight = f.timeHeight;
    g.time = QRect(m.padding, y, inner, timeHeight);
    y += timeHeight + m.padding;
    g.card = QRect(0, 0, width, y);
    g.rowHeight = y + m.cardGap;
    return g;
}

QSize LogTileDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const LogListModel *>(index.model());
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    if (!model || !view || index.row() >= model->rowCount())
        return QStyledItemDelegate::sizeHint(option, index);
    const int width = view->viewport()->width();
    return {width, rowHeight(model->detailAt(index.row()), width)};
}

// The card's corners, border and shadow are drawn once, on a card just wider and taller than its
// corners; a card of any size then takes its four corners and as many copies of its straight
// edges as it needs: a repaint copies pixels instead of filling shapes. The face inside the edges
// is plain white, filled.
void LogTileDelegate::drawCardBack(QPainter *painter, const QRect &card) const
{
    const int radius = metrics().radius;
    const int edge = radius + 16;        // the corner, the shadow's reach below it, and room around
    const int middle = 64;               // rows of the straight part, copied as often as needed
    const int wide = 256;                // and its columns: a wide card takes few copies
    const int pad = 8;                   // room for the shadow around the card
    const int side = pad + radius + 4;   // columns of each side that a corner (its shadow wider) reaches
    const int cap = pad + 2;             // rows above the face (the border) and below it
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QSize size(2 * side + wide, 2 * edge + middle);
    const int width = card.width() + 2 * pad, height = card.height() + 2 * pad;
    if (height < 2 * edge || width < 2 * side) {
        drawCardShape(*painter, card, radius);   // too low or too narrow to have a straight middle
        return;
    }
    if (_back.isNull() || _back.devicePixelRatio() != dpr || _backRadius != radius) {
        QPixmap back(size * dpr);
        back.setDevicePixelRatio(dpr);
        back.fill(Qt::transparent);
        QPainter p(&back);
        p.setRenderHint(QPainter::Antialiasing);
        drawCardShape(p, QRect(pad, pad, size.width() - 2 * pad, size.height() - 2 * pad), radius);
        _back = back;
        _backRadius = radius;
    }
    const int left = card.left() - pad, top = card.top() - pad;
    const auto part = [&](int x, int y, int sourceX, int sourceY, int columns, int rows) {
        painter->drawPixmap(QPointF(left + x, top + y), _back,
                            QRectF(sourceX * dpr, sourceY * dpr, columns * dpr, rows * dpr));
    };
    // A band of rows across the card: its two ends and the straight part between them.
    const auto across = [&](int y, int sourceY, int rows) {
        part(0, y, 0, sourceY, side, rows);
        for (int x = side; x < width - side; x += wide)
            part(x, y, side, sourceY, std::min(wide, width - side - x), rows);
        part(width - side, y, size.width() - side, sourceY, side, rows);
    };
    const auto sides = [&](int y, int sourceY, int rows) {
        part(0, y, 0, sourceY, side, rows);
        part(width - side, y, size.width() - side, sourceY, side, rows);
    };
    across(0, 0, cap);
    sides(cap, cap, edge - cap);
    for (int y = edge; y < height - edge; y += middle)
        sides(y, edge, std::min(middle, height - edge - y));
    sides(height - edge, size.height() - edge, edge - cap);
    across(height - cap, size.height() - cap, cap);
    painter->fillRect(QRect(left + side, top + cap, width - 2 * side, height - 2 * cap), Qt::white);
}

// The dot is filled once and copied: on the card's white face the copy gives the same pixels.
void LogTileDelegate::drawDot(QPainter *painter, const QRect &dot) const
{
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    if (_dot.isNull() || _dot.devicePixelRatio() != dpr || _dot.deviceIndependentSize() != QSizeF(dot.size())) {
        QPixmap filled(dot.size() * dpr);
        filled.setDevicePixelRatio(dpr);
        filled.fill(Qt::transparent);
        QPainter p(&filled);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::error());
        p.drawEllipse(QRect(QPoint(0, 0), dot.size()));
        _dot = filled;
    }
    painter->drawPixmap(dot.topLeft(), _dot);
}

// A card's texts shaped and placed once: the cards on screen repaint with every new card above
// them, and shaping their texts again took most of that.
const LogTileDelegate::Shown &LogTileDelegate::_shown(const LogListModel &model, int row, int width) const
{
    // Found by the row as stored, which holds every text of the card: a card on screen is not
    // read back from its row again for each frame.
    const QByteArray key = QByteArray::number(layoutKey(width)) + '\x1f' + model.textAt(row);
    if (const Shown *hit = _shownCache.object(key))
        return *hit;
    const Tile tile = model.tile(row);
    const Measures &f = _measures();
    auto *shown = new Shown;
    shown->geometry = geometry(tile, width);
    shown->title.setText(shownTitle(tile, width));
    shown->time.setText(tile.waktu);
    for (QStaticText *text : {&shown->title, &shown->time})
        text->setTextFormat(Qt::PlainText);
    shown->title.prepare(QTransform(), f.title);
    shown->time.prepare(QTransform(), f.time);
    if (!tile.detail.isEmpty()) {
        // Kept as placed glyphs: drawing the layout itself walks its lines and places them again.
        QTextLayout layout(tile.detail, f.detail);
        layOutDetail(layout, shown->geometry.detail.width(), f.detailLine);
        shown->detail = layout.glyphRuns();
    }
    _shownCache.insert(key, shown);
    return *shown;
}

void LogTileDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const LogListModel *>(index.model());
    if (!model || index.row() >= model->rowCount())
        return;
    const Shown &shown = _shown(*model, index.row(), option.rect.width());
    const LogCardGeometry &g = shown.geometry;
    const Measures &f = _measures();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(option.rect.topLeft());
    drawCardBack(painter, g.card);

    drawDot(painter, g.dot);

    // Each line as tall as its rectangle: its top is the rectangle's.
    painter->setPen(theme::ink());
    painter->setFont(f.title);
    painter->drawStaticText(g.title.topLeft(), shown.title);

    if (!shown.detail.isEmpty()) {
        painter->setPen(kDetail);
        for (const QGlyphRun &run : shown.detail)
            painter->drawGlyphRun(g.detail.topLeft(), run);
    }

    painter->setPen(kTime);
    painter->setFont(f.time);
    painter->drawStaticText(g.time.topLeft(), shown.time);
    painter->restore();
}
