/*
 * Shows a model's rows as rounded cards in a QTableView whose model column 0 is a tick column,
 * visible only in select mode, while data column n sits in model column n+1; every signal and
 * helper taking a data column applies that offset. relayout() scales the base widths up to the
 * viewport width on model changes, select-mode changes and viewport resizes. CardDelegate paints
 * each cell as a slice of its row's card, and SortHeader draws sort arrows after header labels. An
 * event filter on both viewports turns presses, releases and tooltip requests into the table's
 * signals, including a 500 ms header long press that asks for a menu.
 */
#include "widget/wide_table.h"
#include "widget/theme.h"

#include "widget/spinner.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr int kRowHeight = 56;
constexpr int kCardInset = 4;
constexpr int kRadius = 12;
constexpr int kIconSize = 20;
constexpr int kIconGap = 10;

// Paint and both hit tests share this layout, so they always agree. For 3 icons the group is 3·20
// + 2·10 = 80 px wide, starting 40 px left of the centre, with icons at offsets 0, 30 and 60; a
// count of 0 gives an empty list.
QList<QRect> iconRects(const QRect &cell, int count)
{
    QList<QRect> rects;
    const int total = count * kIconSize + std::max(0, count - 1) * kIconGap;
    int x = cell.center().x() - total / 2;
    const int y = cell.center().y() - kIconSize / 2;
    for (int i = 0; i < count; ++i, x += kIconSize + kIconGap)
        rects.append(QRect(x, y, kIconSize, kIconSize));
    return rects;
}

class CardDelegate final : public QStyledItemDelegate
{
public:
    explicit CardDelegate(WideTable *table) : QStyledItemDelegate(table), _table(table) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QAbstractItemModel *model = index.model();
        // The card starts at the tick column in select mode and at the first data column
        // otherwise, since column 0 is hidden then.
        const int first = _table->selectMode() ? 0 : 1;
        const int last = model->columnCount() - 1;
        // Every cell reads the tick from column 0, so a ticked row is filled and outlined across
        // its whole width.
        const bool ticked = index.siblingAtColumn(0).data(WideTable::SelectedRole).toBool();
        const QRectF cell = QRectF(option.rect).adjusted(0, kCardInset, 0, -kCardInset);

        // One rounded card across the row: each cell draws its slice, the outer cells the corners.
        QRectF shape = cell;
        // Inner edges are pushed 24 px past the cell and then clipped back to it, so only the
        // outermost cells show rounded corners and the slices join into one band.
        if (index.column() != first)
            shape.setLeft(shape.left() - 2 * kRadius);
        if (index.column() != last)
            shape.setRight(shape.right() + 2 * kRadius);
        QPainterPath path;
        // The one-pixel inset keeps the 2 px outline of a ticked row inside the clip.
        path.addRoundedRect(shape.adjusted(1, 1, -1, -1), kRadius, kRadius);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setClipRect(option.rect);
        p->fillPath(path, ticked ? theme::selection() : QColor(Qt::white));
        if (ticked)
            p->strokePath(path, QPen(theme::accent(), 2));

        if (index.column() == 0) {
            // A column-0 cell with a check state draws only its box and mark, then restores the
            // painter before returning so save and restore stay paired.
            const QVariant state = index.data(Qt::CheckStateRole);
            if (state.isValid()) {
                const QRectF box(cell.center().x() - 9, cell.center().y() - 9, 18, 18);
                const bool on = state.toInt() == Qt::Checked;
                p->setPen(QPen(Qt::black, 1.5));
                p->setBrush(on ? theme::accent() : QColor(Qt::white));
                p->drawRoundedRect(box, 4, 4);
                if (on) {
                    p->setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                    p->drawPolyline(QPolygonF{{box.left() + 4, box.center().y()},
                                              {box.center().x() - 1, box.bottom() - 4},
                                              {box.right() - 3.5, box.top() + 4.5}});
                }
                p->restore();
                return;
            }
        }
        // A cell with actions shows only their icons, each from its map's "icon" entry; other
        // cells show demi-bold display text, centred and elided on the right within 6 px margins.
        const QVariantList actions = index.data(WideTable::ActionsRole).toList();
        if (!actions.isEmpty()) {
            const QList<QRect> rects = iconRects(option.rect, int(actions.size()));
            for (int i = 0; i < actions.size(); ++i)
                actions[i].toMap().value(QStringLiteral("icon")).value<QIcon>().paint(p, rects[i]);
        } else {
            QFont f = option.font;
            f.setWeight(QFont::DemiBold);
            p->setFont(f);
            p->setPen(theme::ink());
            const QRectF textRect = cell.adjusted(6, 0, -6, 0);
            const QString text = QFontMetrics(f).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                            int(textRect.width()));
            p->drawText(textRect, Qt::AlignCenter, text);
        }
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The fixed 56 px height matches the vertical header's fixed section size.
        return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
    }

private:
    WideTable *_table;
};

// The header: each section's label as the style draws it, and its sort arrow drawn after it as
// lines. As a glyph the arrows came from a fallback font (Poppins has none), which cost some
// 0.4 MiB to load for three characters.
class SortHeader final : public QHeaderView
{
public:
    explicit SortHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    void paintSection(QPainter *p, const QRect &rect, int logical) const override
    {
        const QAbstractItemModel *m = model();
        const auto arrow = m ? m->headerData(logical, orientation(), WideTable::SortArrowRole).value<WideTable::SortArrow>()
                             : WideTable::SortArrow::None;
        if (arrow == WideTable::SortArrow::None) {
            QHeaderView::paintSection(p, rect, logical);
            return;
        }
        QFont font = this->font();
        if (const QVariant given = m->headerData(logical, orientation(), Qt::FontRole); given.isValid())
            font = given.value<QFont>().resolve(font);
        const QFontMetricsF fm(font);
        // Sized and spaced as the glyphs were: about a capital tall, a bearing before them.
        const qreal cap = fm.capHeight();
        // With a cap height of 10: tall 9.5, head 2.5, bearing 2.5; a two-way arrow is 9.5 wide
        // and a single one 5; the gap is two spaces' advance plus 2.5, and room is that total
        // rounded up.
        const qreal tall = cap * 0.95, head = cap * 0.25, bearing = cap * 0.25;
        const qreal width = arrow == WideTable::SortArrow::Both ? cap * 0.95 : 2 * head;
        const qreal gap = fm.horizontalAdvance(QStringLiteral("  ")) + bearing;   // the label's two spaces
        const int room = int(std::ceil(gap + width));
        // The label and its arrow are centred together: the label in the section less the arrow's room.
        const QRect labelRect = rect.adjusted(0, 0, -room, 0);
        QHeaderView::paintSection(p, labelRect, logical);
        const QString label = m->headerData(logical, orientation(), Qt::DisplayRole).toString();
        // A label wider than its shrunk rect counts only as wide as the rect, so the arrow never
        // starts past the section.
        const qreal labelWidth = std::min<qreal>(fm.horizontalAdvance(label), labelRect.width());
        const qreal left = labelRect.center().x() + labelWidth / 2 + gap;
        // This baseline centres one line of the font vertically in the section.
        const qreal baseline = rect.center().y() - fm.height() / 2 + fm.ascent() + 0.5;
        const QColor color = m->headerData(logical, orientation(), Qt::ForegroundRole).value<QColor>();

        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setClipRect(rect);
        // The pen thickens with the font at cap/7, but never below 1.4.
        p->setPen(QPen(color.isValid() ? color : palette().color(QPalette::ButtonText), std::max(1.4, cap / 7),
                       Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const auto drawArrow = [&](qreal x, bool up) {
            // Each arrow is a vertical stroke of height tall standing on the baseline, with two
            // head strokes sloping head px back from its tip.
            const qreal tip = up ? baseline - tall : baseline;
            const qreal tail = up ? baseline : baseline - tall;
            const qreal back = up ? head : -head;
            p->drawLine(QPointF(x, tip), QPointF(x, tail));
            p->drawPolyline(QPolygonF{{x - head, tip + back}, {x, tip}, {x + head, tip + back}});
        };
        switch (arrow) {
        case WideTable::SortArrow::Up: drawArrow(left + width / 2, true); break;
        case WideTable::SortArrow::Down: drawArrow(left + width / 2, false); break;
        // Two-way: the up arrow sits at the left and the down arrow at the right of the width,
        // e.g. left+2.5 and left+7 for a cap height of 10.
        default:
            drawArrow(left + head, true);
            drawArrow(left + width - head, false);
        }
        p->restore();
    }
};

} // namespace

// The scale never drops below 1, so columns only grow; a viewport narrower than the sum keeps the
// base widths and leaves the rest to the horizontal bar. Example: [100, 200] in 450 gives [150,
// 300], and in 200 gives [100, 200]. Flooring may leave up to a pixel per column unused, and a
// zero or negative sum yields zeros.
QList<int> scaleColumnWidths(const QList<qreal> &baseWidths, qreal available)
{
    const qreal sum = std::accumulate(baseWidths.cbegin(), baseWidths.cend(), qreal(0));
    QList<int> widths;
    if (sum <= 0)
        return QList<int>(baseWidths.size(), 0);
    const qreal scale = std::max(available, sum) / sum;
    for (qreal w : baseWidths)
        widths.append(int(std::floor(w * scale)));
    return widths;
}

WideTable::WideTable(QList<qreal> baseWidths, QWidget *parent) : QWidget(parent), _base(std::move(baseWidths))
{
    setObjectName(QStringLiteral("wideTable"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _view = new QTableView(this);
    _view->setObjectName(QStringLiteral("wideTableView"));
    _view->setItemDelegate(new CardDelegate(this));
    _view->setShowGrid(false);
    // The view neither selects nor edits: ticks come from the model's roles, and clicks reach the
    // signals through the event filter.
    _view->setSelectionMode(QAbstractItemView::NoSelection);
    _view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _view->setFocusPolicy(Qt::StrongFocus);
    _view->setMouseTracking(true);
    _view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    _view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The horizontal bar is always shown, and minimumSizeHint reserves its height.
    _view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _view->setFrameShape(QFrame::NoFrame);
    _view->setHorizontalHeader(new SortHeader(_view));
    _view->setStyleSheet(QStringLiteral(
        "QTableView#wideTableView { background: transparent; }"
        "QHeaderView { background: transparent; }"
        "QHeaderView::section { background: transparent; border: none; padding: 6px 4px; }"));
    _view->verticalHeader()->hide();
    _view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    _view->verticalHeader()->setDefaultSectionSize(kRowHeight);
    QHeaderView *head = _view->horizontalHeader();
    head->setSectionResizeMode(QHeaderView::Fixed);
    head->setSectionsClickable(true);
    head->setHighlightSections(false);
    head->setStretchLastSection(false);
    head->setMinimumHeight(44);
    head->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(_view);

    // As a child of the viewport, the spinner overlays the rows; setLoading and relayout centre
    // it.
    _spinner = new Spinner(32, theme::accent(), _view->viewport());
    _spinner->hide();

    _longPress = new QTimer(this);
    _longPress->setSingleShot(true);
    _longPress->setInterval(500);
    // A header press held 500 ms on a data section requests the menu at the cursor, and
    // _swallowClick stops the release from also counting as a header click.
    connect(_longPress, &QTimer::timeout, this, [this] {
        if (_pressedSection >= 1) {
            _swallowClick = true;
            emit headerMenuRequested(_pressedSection - 1, QCursor::pos());
        }
    });
    connect(head, &QHeaderView::sectionClicked, this, [this](int logical) {
        // The flag is cleared on every click, so only the click that ends a long press is
        // swallowed.
        if (std::exchange(_swallowClick, false))
            return;
        // Section 0 is the tick column and emits nothing.
        if (logical >= 1)
            emit headerClicked(logical - 1);
    });
    connect(head, &QWidget::customContextMenuRequested, this, [this, head](QPoint pos) {
        const int logical = head->logicalIndexAt(pos);
        if (logical >= 1)
            emit headerMenuRequested(logical - 1, head->mapToGlobal(pos));
    });
    // Both viewports get the filter because a scroll area delivers its mouse events to its
    // viewport.
    head->viewport()->installEventFilter(this);
    _view->viewport()->installEventFilter(this);
}

void WideTable::setModel(QAbstractItemModel *model)
{
    _view->setModel(model);
    relayout();
}

void WideTable::setSelectMode(bool on)
{
    _selectMode = on;
    relayout();
    // A repaint is needed because the card's first column, and with it the left corners, changes
    // with select mode.
    _view->viewport()->update();
}

void WideTable::setLoading(bool on)
{
    _spinner->setVisible(on);
    if (on)
        _spinner->move(_view->viewport()->rect().center() - _spinner->rect().center());
}

bool WideTable::loading() const
{
    return _spinner->isVisible();
}

QHeaderView *WideTable::header() const
{
    return _view->horizontalHeader();
}

void WideTable::setMinimumRows(int rows)
{
    _minimumRows = rows;
    updateGeometry();
}

int WideTable::rowHeight()
{
    return kRowHeight;
}

QSize WideTable::minimumSizeHint() const
{
    // The minimum height covers the header, that many 56 px rows, the bar and the frame: a 44 px
    // header, 3 rows and a 12 px bar give 224 plus twice the frame width.
    QSize size = QWidget::minimumSizeHint();
    if (_minimumRows > 0) {
        const QHeaderView *head = _view->horizontalHeader();
        const int header = std::max(head->sizeHint().height(), head->minimumHeight());
        const int bar = _view->horizontalScrollBar()->sizeHint().height();
        size.setHeight(std::max(size.height(), header + _minimumRows * kRowHeight + bar + 2 * _view->frameWidth()));
    }
    return size;
}

QScrollBar *WideTable::horizontalScrollBar() const
{
    return _view->horizontalScrollBar();
}

int WideTable::columnWidth(int dataColumn) const
{
    return _view->columnWidth(dataColumn + 1);
}

// Returns the rect, in viewport coordinates, where the action with this id is drawn; no model, no
// actions or an unknown id gives an empty rect.
QRect WideTable::actionRect(int row, int dataColumn, const QString &actionId) const
{
    if (!_view->model())
        return {};
    const QModelIndex index = _view->model()->index(row, dataColumn + 1);
    const QVariantList actions = index.data(ActionsRole).toList();
    const QList<QRect> rects = iconRects(_view->visualRect(index), int(actions.size()));
    for (int i = 0; i < actions.size(); ++i)
        if (actions[i].toMap().value(QStringLiteral("id")).toString() == actionId)
            return rects[i];
    return {};
}

void WideTable::relayout()
{
    if (!_view->model())
        return;
    const QList<int> widths = scaleColumnWidths(_base, _view->viewport()->width());
    // Column 0 keeps its fixed width while hidden, so select mode only toggles its visibility.
    _view->setColumnHidden(0, !_selectMode);
    _view->setColumnWidth(0, kSelectColumnWidth);
    // Stops at the shorter of the base widths and the model's data columns; extra model columns
    // keep their current widths.
    for (int i = 0; i < widths.size() && i + 1 < _view->model()->columnCount(); ++i)
        _view->setColumnWidth(i + 1, widths[i]);
    if (_spinner->isVisible())
        _spinner->move(_view->viewport()->rect().center() - _spinner->rect().center());
}

bool WideTable::eventFilter(QObject *watched, QEvent *event)
{
    QHeaderView *head = _view->horizontalHeader();
    if (watched == head->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *me = static_cast<QMouseEvent *>(event);
            // Only a left press records a section; any other press stores -1 so no long press can
            // follow. The flag is reset here so an old swallow never outlives its press.
            _pressedSection = me->button() == Qt::LeftButton ? head->logicalIndexAt(me->position().toPoint()) : -1;
            _swallowClick = false;
            if (_pressedSection >= 1)
                _longPress->start();
        } else if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseMove) {
            // A release before 500 ms stops the timer, so the click stays ordinary; returning
            // false leaves the header its own handling.
            if (event->type() == QEvent::MouseButtonRelease)
                _longPress->stop();
        }
        return false;
    }
    if (watched != _view->viewport() || !_view->model())
        return false;
    switch (event->type()) {
    case QEvent::Resize:
        relayout();
        break;
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::LeftButton)
            break;
        const QPoint pos = me->position().toPoint();
        const QModelIndex index = _view->indexAt(pos);
        if (!index.isValid())
            break;
        const QVariantList actions = index.data(ActionsRole).toList();
        if (!actions.isEmpty()) {
            const QList<QRect> rects = iconRects(_view->visualRect(index), int(actions.size()));
            for (int i = 0; i < actions.size(); ++i)
                if (rects[i].adjusted(-4, -4, 4, 4).contains(pos)) {
                    emit actionTriggered(index.row(), actions[i].toMap().value(QStringLiteral("id")).toString());
                    return true;
                }
        }
        emit rowClicked(index.row());
        break;
    }
    case QEvent::ToolTip: {
        auto *he = static_cast<QHelpEvent *>(event);
        const QModelIndex index = _view->indexAt(he->pos());
        // An invalid index yields no actions, so only the hide below runs.
        const QVariantList actions = index.data(ActionsRole).toList();
        const QList<QRect> rects = iconRects(_view->visualRect(index), int(actions.size()));
        for (int i = 0; i < actions.size(); ++i)
            if (rects[i].adjusted(-4, -4, 4, 4).contains(he->pos())) {
                QToolTip::showText(he->globalPos(), actions[i].toMap().value(QStringLiteral("tip")).toString(),
                                   _view->viewport(), rects[i]);
                return true;
            }
        // The event is consumed even when no icon is hit, so cells never show the view's own
        // tooltips; an icon's tooltip is its map's "tip" entry, tied to the icon's rect.
        QToolTip::hideText();
        return true;
    }
    default:
        break;
    }
    return false;
}
