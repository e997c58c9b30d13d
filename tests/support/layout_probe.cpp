/*
 * Reads a built widget tree back for layout tests. Each check walks the widgets shown under a root
 * (separate windows and hidden ones dropped) and keys its results by pathOf, a slash-joined chain
 * of object names, or class names numbered among shown siblings of the same class. textSizes and
 * buttonSizes report font pixel sizes and button sizes. clippedTexts compares labels and buttons
 * with the room their text needs, and outsideParents lists widgets whose geometry leaves their
 * parent's rect. Both checks skip widgets inside a QGraphicsView.
 */
#include "layout_probe.h"

#include "widget/helper_card.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QFontInfo>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextDocument>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace layout_probe {

namespace {

// A named widget uses its name alone. An unnamed one counts earlier shown siblings of its exact
// class, so the second shown QPushButton gives "QPushButton#1"; hidden siblings and subclasses are
// not counted.
QString stepOf(const QWidget *w)
{
    if (!w->objectName().isEmpty())
        return w->objectName();
    int index = 0;
    if (const QObject *parent = w->parent()) {
        for (const QObject *sibling : parent->children()) {
            if (sibling == w)
                break;
            if (sibling->isWidgetType() && !static_cast<const QWidget *>(sibling)->isHidden()
                && sibling->metaObject() == w->metaObject())
                ++index;
        }
    }
    return QString::fromLatin1(w->metaObject()->className()) + u'#' + QString::number(index);
}

// Every widget under root shown with it, parents before children.
QList<const QWidget *> shownUnder(const QWidget *root)
{
    QList<const QWidget *> out;
    for (const QWidget *w : root->findChildren<const QWidget *>())
        if (!w->isWindow() && w->isVisibleTo(root))
            out.append(w);
    return out;
}

bool insideGraphicsView(const QWidget *w)
{
    // Checks every ancestor, not only the direct parent.
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QGraphicsView *>(p))
            return true;
    return false;
}

QString labelText(const QLabel *l)
{
    // Plain text is returned as it is. Rich text, set explicitly or detected under AutoText, is
    // parsed as HTML so tags and entities do not count towards its size.
    if (l->textFormat() == Qt::PlainText || (l->textFormat() == Qt::AutoText && !Qt::mightBeRichText(l->text())))
        return l->text();
    QTextDocument doc;
    doc.setHtml(l->text());
    return doc.toPlainText();
}

} // namespace

QString pathOf(const QWidget *w, const QWidget *root)
{
    QStringList steps;
    // Stops before root. If root is not an ancestor, the path runs up to the top-level widget.
    for (const QWidget *x = w; x && x != root; x = x->parentWidget())
        steps.prepend(stepOf(x));
    return steps.join(u'/');
}

QMap<QString, int> textSizes(const QWidget *root)
{
    QMap<QString, int> out;
    for (const QWidget *w : shownUnder(root)) {
        const auto *label = qobject_cast<const QLabel *>(w);
        const auto *button = qobject_cast<const QAbstractButton *>(w);
        // Line edits and combo boxes count even when empty; labels and buttons only with text.
        const bool text = (label && !label->text().isEmpty()) || (button && !button->text().isEmpty())
                          || qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w)
                          || qobject_cast<const ElidedLabel *>(w);
        if (text)
            out.insert(pathOf(w, root), QFontInfo(w->font()).pixelSize());
    }
    return out;
}

QMap<QString, QString> buttonSizes(const QWidget *root)
{
    QMap<QString, QString> out;
    for (const QWidget *w : shownUnder(root))
        if (qobject_cast<const QAbstractButton *>(w))
            out.insert(pathOf(w, root), QString::number(w->width()) + u'x' + QString::number(w->height()));
    return out;
}

QStringList clippedTexts(const QWidget *root)
{
    QStringList out;
    for (const QWidget *w : shownUnder(root)) {
        if (insideGraphicsView(w))
            continue;
        // Labels showing a pixmap are skipped, and the margin is taken off every side of the
        // contents rect.
        if (const auto *l = qobject_cast<const QLabel *>(w); l && !l->text().isEmpty() && l->pixmap().isNull()) {
            const QRect r = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
            const QFontMetrics fm = l->fontMetrics();
            const QString text = labelText(l);
            bool fits;
            // A wrapped label fits when the height it needs at its width is no more than it has. A
            // negative heightForWidth counts as fitting.
            if (l->wordWrap())
                fits = l->heightForWidth(l->width()) <= l->height() || l->heightForWidth(l->width()) < 0;
            else
                fits = fm.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft, text).width() <= r.width() + 1
                       && fm.height() * std::max<qsizetype>(1, text.count(u'\n') + 1) <= r.height() + 2;
            if (!fits)
                out.append(pathOf(w, root) + u": "_s + text);
        } else if (const auto *b = qobject_cast<const QAbstractButton *>(w); b && !b->text().isEmpty()) {
            // What the button needs for its text, icon and padding is its own size hint.
            const QSize need = b->sizeHint();
            // Only the hint's width is enforced; the height need only hold one line of text, again
            // with 1 pixel of slack.
            const bool fits = b->width() + 1 >= need.width() && b->height() + 1 >= b->fontMetrics().height();
            if (!fits)
                out.append(pathOf(w, root) + u": "_s + b->text() + u" (needs "_s + QString::number(need.width())
                           + u", has "_s + QString::number(b->width()) + u')');
        }
    }
    return out;
}

QStringList outsideParents(const QWidget *root)
{
    QStringList out;
    for (const QWidget *w : shownUnder(root)) {
        const QWidget *parent = w->parentWidget();
        // Widgets without a parent widget or with an empty size are skipped.
        if (!parent || insideGraphicsView(w) || w->size().isEmpty())
            continue;
        // What a scroll area shows scrolls inside its viewport, in the directions it scrolls.
        QRect room = parent->rect();
        // The room grows only along the axes that can scroll. With a horizontal bar allowed, a
        // strip at the child's x and width joins the viewport rect, so horizontal overhang passes
        // while vertical overhang is still reported.
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(parent->parentWidget());
            area && parent == area->viewport()) {
            const QRect g = w->geometry();
            if (area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
                room |= QRect(g.x(), room.y(), g.width(), 1);
            if (area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
                room |= QRect(room.x(), g.y(), 1, g.height());
        }
        if (!room.contains(w->geometry()))
            out.append(pathOf(w, root) + u": "_s + QString::number(w->x()) + u',' + QString::number(w->y()) + u' '
                       + QString::number(w->width()) + u'x' + QString::number(w->height()) + u" in "_s
                       + QString::number(parent->width()) + u'x' + QString::number(parent->height()));
    }
    return out;
}

} // namespace layout_probe
