/*
 * Shows queued notices one at a time. PopNotifier keeps a FIFO of jobs and, while not busy, turns
 * the next job whose page is still mounted into a NoticeWidget over that page's overlay host. The
 * widget places itself in the host's TopLane, animates in over 220 ms, and stays 2 s or until
 * clicked. It then animates out over 160 ms and deletes itself. Its destruction, for whatever
 * reason, schedules the next job, and an empty queue clears the busy flag.
 */
#include "widget/pop_notifier.h"

#include "widget/icons.h"
#include "widget/navigator.h"
#include "widget/page_overlay.h"
#include "widget/theme.h"

#include <QEasingCurve>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

namespace {
constexpr int kEnterMs = 220;
constexpr int kStayMs = 2000;
constexpr int kLeaveMs = 160;
constexpr int kPad = 14;
constexpr int kIcon = 22;
constexpr int kGap = 12;

AppIcon iconOf(NoticeType t)
{
    switch (t) {
    case NoticeType::Success: return AppIcon::CheckCircle;
    case NoticeType::Warning: return AppIcon::Warning;
    case NoticeType::Error: return AppIcon::Cancel;
    }
    return AppIcon::Info;
}
} // namespace

int NoticeWidget::widthFor(int windowWidth)
{
    // Narrow windows keep 12 px on each side, so a 400 px window gives 376 px. From 600 px on, the
    // width is a fixed 440, and _place never lets it fall below 80.
    return windowWidth < 600 ? windowWidth - 24 : 440;
}

NoticeWidget::NoticeWidget(QWidget *host, NoticeType type, QString title, QString message)
    : QWidget(host), _type(type), _title(std::move(title)), _message(std::move(message))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    markAsOverlay(this);
    // Watching the host lets the notice re-place itself whenever the host is resized.
    host->installEventFilter(this);
    TopLane::of(host)->add(this, [this] { _place(); });
    _place();

    _anim = new QVariantAnimation(this);
    _anim->setStartValue(0.0);
    _anim->setEndValue(1.0);
    _anim->setDuration(kEnterMs);
    connect(_anim, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // The same animation runs both ways. When leaving ends, the widget deletes itself. When
    // entering ends, a tap made meanwhile starts the leave at once; otherwise a 2 s timer, tied to
    // this widget, starts it.
    connect(_anim, &QVariantAnimation::finished, this, [this] {
        if (_leaving) {
            deleteLater();
            return;
        }
        _entered = true;
        if (_tapped)
            _leave();
        else
            QTimer::singleShot(kStayMs, this, &NoticeWidget::_leave);
    });
    show();
    raise();
    _anim->start();
}

void NoticeWidget::_place()
{
    QWidget *host = parentWidget();
    const int w = std::max(80, widthFor(host->width()));
    // A 440 px notice has a text column of 440 - 28 - 22 - 12 = 378 px. The height is the title
    // line plus 2, then the wrapped message, at least the icon's height, plus padding above and
    // below.
    const int textW = w - 2 * kPad - kIcon - kGap;
    int h = 0;
    if (showsTitle())
        h += QFontMetrics(theme::shownFont(15, QFont::Bold)).height() + 2;
    h += QFontMetrics(theme::shownFont(14, QFont::Bold))
             .boundingRect(QRect(0, 0, textW, 10000), Qt::TextWordWrap, _message)
             .height();
    h = std::max(h, kIcon) + 2 * kPad;
    const int x = (host->width() - w) / 2;
    setGeometry(x, TopLane::of(host)->topFor(this, h), w, h);
}

bool NoticeWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        _place();
    return QWidget::eventFilter(watched, event);
}

void NoticeWidget::mousePressEvent(QMouseEvent *event)
{
    // Accepting keeps the click from reaching the page beneath. A tap during the entrance is only
    // remembered and acted on when the entrance ends.
    event->accept();
    _tapped = true;
    if (_entered)
        _leave();
}

void NoticeWidget::_leave()
{
    // Both the timer and a tap can call this; the flag lets only the first call run.
    if (_leaving)
        return;
    _leaving = true;
    _anim->stop();
    _anim->setStartValue(1.0);
    _anim->setEndValue(0.0);
    _anim->setDuration(kLeaveMs);
    _anim->start();
}

void NoticeWidget::paintEvent(QPaintEvent *)
{
    const qreal t = _anim->currentValue().toReal();
    qreal opacity;
    qreal scale;
    if (_leaving) {
        // While leaving, t runs from 1 to 0, so 1 - t is the progress: opacity falls to 0 and the
        // box shrinks to 92 %. While entering, OutBack overshoots, so the scale briefly passes 1,
        // and opacity is clamped.
        const qreal k = QEasingCurve(QEasingCurve::InQuad).valueForProgress(1 - t);
        opacity = 1 - k;
        scale = 1 - 0.08 * k;
    } else {
        opacity = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
        scale = 0.92 + 0.08 * QEasingCurve(QEasingCurve::OutBack).valueForProgress(t);
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(std::clamp(opacity, 0.0, 1.0));
    const QPointF c = QRectF(rect()).center();
    p.translate(c);
    p.scale(scale, scale);
    p.translate(-c);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.fillPath(box, theme::pill());
    paintIcon(p, iconOf(_type), QRectF(kPad, kPad, kIcon, kIcon), Qt::white);
    const int x = kPad + kIcon + kGap;
    const int textW = width() - x - kPad;
    int y = kPad;
    p.setPen(Qt::white);
    if (showsTitle()) {
        const QFont tf = theme::shownFont(15, QFont::Bold);
        p.setFont(tf);
        const QFontMetrics fm(tf);
        p.drawText(QRect(x, y, textW, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(_title, Qt::ElideRight, textW));
        y += fm.height() + 2;
    }
    p.setFont(theme::shownFont(14, QFont::Bold));
    p.drawText(QRect(x, y, textW, height() - y - kPad + 4), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, _message);
}

PopNotifier &PopNotifier::instance()
{
    // Allocated once and never deleted.
    static PopNotifier *notifier = new PopNotifier;   // lives for the whole process
    return *notifier;
}

void PopNotifier::show(NoticeType type, const QString &title, const QString &message, QWidget *context)
{
    if (!context)
        if (const Navigator *main = Navigator::primary())
            context = main->current();
    _queue.append(Job{context, title, message, type});
    if (!_busy)
        _next();
}

void PopNotifier::_next()
{
    while (!_queue.isEmpty()) {
        const Job job = _queue.takeFirst();
        // The page has left the stack (or never was shown): drop its notice, go on with the next.
        if (!isMounted(job.context))
            continue;
        QWidget *host = overlayHostFor(job.context);
        if (!host)
            continue;
        _busy = true;
        auto *notice = new NoticeWidget(host, job.type, job.title, job.message);
        tieToPage(notice, job.context);
        _current = notice;
        // Destroyed for whatever reason (its time is up, its window closed): the queue goes on.
        connect(notice, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, &PopNotifier::_next); });
        emit noticeShown(notice);
        return;
    }
    _busy = false;
}
