/*
 * Shows a bottom-centred message bar on the window's overlay host. The bar ignores the mouse and
 * deletes itself after the given duration. _place sizes the bar to its word-wrapped text and
 * repeats on every host resize. showSnackBar requires a mounted context and a host, removes the
 * visible bar, then creates the new one and ties it to the page.
 */
#include "widget/snack_bar.h"

#include "widget/navigator.h"
#include "widget/page_overlay.h"
#include "widget/theme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {
// Horizontal text padding; the vertical padding is 14 on each side.
constexpr int kPad = 16;
}

SnackBar::SnackBar(QWidget *host, QString text, std::chrono::milliseconds duration)
    : QWidget(host), _text(std::move(text)), _background(theme::snackBar())
{
    setObjectName(QStringLiteral("lorentaSnackBar"));
    markAsOverlay(this);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    host->installEventFilter(this);
    _place();
    show();
    raise();
    // The timer is tied to this object, so it stops if the bar is deleted earlier.
    QTimer::singleShot(duration, this, &QObject::deleteLater);
}

SnackBar *SnackBar::current(QWidget *host)
{
    if (!host)
        return nullptr;
    // Hidden bars are skipped, so one already hidden and waiting for deleteLater is not returned.
    for (auto *s : host->findChildren<SnackBar *>(Qt::FindDirectChildrenOnly))
        if (s->isVisible())
            return s;
    return nullptr;
}

void SnackBar::_place()
{
    QWidget *host = parentWidget();
    // Example: a 400-wide host gives w = 376 and a 1000-wide host gives 560; the bar sits 16 px
    // above the bottom, centred.
    const int w = std::min(host->width() - 24, 560);
    const QFont f = theme::shownFont(14);
    // Uses the same font, width and wrapping as paintEvent, so the box fits the drawn text.
    const int textH = QFontMetrics(f).boundingRect(QRect(0, 0, w - 2 * kPad, 10000), Qt::TextWordWrap, _text).height();
    const int h = textH + 2 * 14;
    setGeometry((host->width() - w) / 2, host->height() - h - 16, w, h);
}

void SnackBar::setBackground(const QColor &color)
{
    _background = color;
    update();
}

bool SnackBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        _place();
    return QWidget::eventFilter(watched, event);
}

void SnackBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(box, _background);
    p.setPen(Qt::white);
    p.setFont(theme::shownFont(14));
    p.drawText(rect().adjusted(kPad, 0, -kPad, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, _text);
}

SnackBar *showSnackBar(QWidget *context, const QString &text, std::chrono::milliseconds duration)
{
    if (!isMounted(context))
        return nullptr;
    QWidget *host = overlayHostFor(context);
    if (!host)
        return nullptr;
    if (SnackBar *old = SnackBar::current(host)) {
        // Hiding at once keeps the old bar out of sight until deleteLater runs.
        old->hide();
        old->deleteLater();
    }
    auto *bar = new SnackBar(host, text, duration);
    tieToPage(bar, context);
    return bar;
}
