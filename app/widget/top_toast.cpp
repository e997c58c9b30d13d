/*
 * Shows a message pill over a host widget. The toast covers the whole host so it can catch the
 * closing click, but paints only the pill, whose top is chosen by the host's TopLane so several
 * toasts stack. One QVariantAnimation runs from 0 to 1 on opening; after close it runs from its
 * current value back to 0. When that closing run finishes, the toast emits closed, hides and
 * deletes itself; the destructor emits closed if that never happened. untilClosed lets a coroutine
 * wait for that signal.
 */
#include "widget/top_toast.h"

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

#include <coroutine>
#include <memory>

namespace {
// Pill geometry in pixels: the margin from the host's sides, horizontal and vertical padding, icon
// size, and the gap between icon and text.
constexpr int kMargin = 16;
constexpr int kPadH = 16;
constexpr int kPadV = 12;
constexpr int kIcon = 20;
constexpr int kGap = 10;
} // namespace

TopToast::TopToast(QWidget *host, QString message, ToastOptions options)
    : QWidget(host), _message(std::move(message)), _options(std::move(options))
{
    setAttribute(Qt::WA_NoSystemBackground);
    markAsOverlay(this);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Tutup pesan"));
    // Covers the whole host so a click anywhere reaches mousePressEvent; the event filter keeps
    // this geometry in step with the host's resizes.
    setGeometry(host->rect());
    host->installEventFilter(this);
    // Below the toasts and notices already shown, never over them.
    TopLane::of(host)->add(this, [this] {
        _layoutPill();
        update();
    });
    _layoutPill();

    _anim = new QVariantAnimation(this);
    _anim->setStartValue(0.0);
    _anim->setEndValue(1.0);
    _anim->setDuration(int(_options.transition.count()));
    connect(_anim, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // finished fires after both the opening and the closing run; only the closing run tears the
    // toast down, and _closedEmitted keeps the signal to one emission.
    connect(_anim, &QVariantAnimation::finished, this, [this] {
        if (_closing) {
            if (!_closedEmitted) {
                _closedEmitted = true;
                emit closed();
            }
            hide();
            deleteLater();
        }
    });
    show();
    raise();
    _anim->start();
    // The timer belongs to this toast: it can only ever close this toast.
    QTimer::singleShot(_options.duration, this, &TopToast::close);
}

TopToast::~TopToast()
{
    // Covers deletion without the closing run, for example when the host is destroyed, so closed
    // is still emitted once.
    if (!_closedEmitted) {
        _closedEmitted = true;
        emit closed();
    }
}

QRect TopToast::pillRect() const
{
    return _pill;
}

void TopToast::close()
{
    if (_closing)
        return;
    _closing = true;
    // Anything under the toast gets the mouse again at once.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _anim->stop();
    // Reverses from wherever the opening had got to, with the duration scaled to match: a toast
    // closed halfway through a 220 ms opening fades out in 110 ms. max(1, …) keeps the duration
    // positive when the value is 0.
    const qreal now = _anim->currentValue().toReal();
    _anim->setStartValue(now);
    _anim->setEndValue(0.0);
    _anim->setDuration(std::max(1, int(_options.transition.count() * now)));
    _anim->start();
}

void TopToast::_layoutPill()
{
    const QFont f = theme::shownFont(14, QFont::Bold);
    const QFontMetrics fm(f);
    const int iconSpace = _options.icon ? kIcon + kGap : 0;
    // Text may wrap within the host width minus margins, padding and icon, but never narrower than
    // 40 pixels; e.g. a 400-wide host with an icon gives 400 − 32 − 32 − 30 = 306.
    const int maxText = std::max(40, width() - 2 * kMargin - 2 * kPadH - iconSpace);
    // The 10000-high box lets boundingRect report the full height of the wrapped text.
    const QRect text = fm.boundingRect(QRect(0, 0, maxText, 10000), Qt::TextWordWrap | Qt::AlignLeft, _message);
    const int w = text.width() + 2 * kPadH + iconSpace;
    const int h = std::max(text.height(), kIcon) + 2 * kPadV;
    const int x = (width() - w) / 2;
    // The lane chooses the top from the pill's height and alignY, placing it below the toasts
    // already shown.
    const int y = TopLane::of(parentWidget())->topFor(this, h, _options.alignY);
    _pill = QRect(x, y, w, h);
    _textRect = QRect(x + kPadH + iconSpace, y + (h - text.height()) / 2, text.width() + 1, text.height());
}

bool TopToast::eventFilter(QObject *watched, QEvent *event)
{
    // Only the host's resizes matter: the toast follows the host's size and lays the pill out
    // again.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        _layoutPill();
    }
    return QWidget::eventFilter(watched, event);
}

void TopToast::mousePressEvent(QMouseEvent *event)
{
    // A tap outside the pill closes it; the tap goes no further.
    event->accept();
    if (!_pill.contains(event->position().toPoint()))
        close();
}

void TopToast::paintEvent(QPaintEvent *)
{
    const qreal t = _anim->currentValue().toReal();
    // Opening eases with OutBack, which overshoots, so the scale briefly passes 1.0; closing uses
    // InQuad. The scale runs from 0.92 to 1.0 about the pill's centre.
    const QEasingCurve curve(_closing ? QEasingCurve::InQuad : QEasingCurve::OutBack);
    const qreal scale = 0.92 + 0.08 * curve.valueForProgress(t);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(std::clamp(t, 0.0, 1.0));
    const QPointF c = QRectF(_pill).center();
    p.translate(c);
    p.scale(scale, scale);
    p.translate(-c);
    QPainterPath box;
    box.addRoundedRect(QRectF(_pill), 14, 14);
    p.fillPath(box, _options.background);
    if (_options.icon)
        paintIcon(p, *_options.icon, QRectF(_pill.x() + kPadH, _pill.center().y() - kIcon / 2.0 + 0.5, kIcon, kIcon),
                  _options.foreground);
    p.setPen(_options.foreground);
    p.setFont(theme::shownFont(14, QFont::Bold));
    p.drawText(_textRect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, _message);
}

TopToast *showTopToast(QWidget *context, const QString &message, const ToastOptions &options)
{
    // Nothing is created when context is unmounted or has no overlay host; otherwise the toast is
    // tied to context's page.
    if (!isMounted(context))
        return nullptr;
    QWidget *host = overlayHostFor(context);
    if (!host)
        return nullptr;
    auto *toast = new TopToast(host, message, options);
    tieToPage(toast, context);
    return toast;
}

TopToast *showTopToast(QWidget *context, const QString &message, AppIcon icon, std::chrono::milliseconds duration)
{
    ToastOptions o;
    o.icon = icon;
    o.duration = duration;
    return showTopToast(context, message, o);
}

namespace {

// The toast deletes itself as it closes. A wake-up queued to the toast itself (what qCoro does)
// is dropped when that deletion is handled first, as QTest's waits do, and the waiter never
// resumes; this one goes to a receiver that lives in the waiting coroutine.
class ClosedWait
{
public:
    explicit ClosedWait(TopToast *toast) : _toast(toast) {}
    // Ready at once for a null or already-deleted toast, or one that has already emitted closed,
    // so no connection is made.
    bool await_ready() const noexcept { return !_toast || _toast->hasClosed(); }
    void await_suspend(std::coroutine_handle<> waiter)
    {
        // The receiver belongs to this awaiter, which lives in the coroutine frame, so the toast's
        // deletion cannot drop the queued resume.
        _receiver = std::make_unique<QObject>();
        // Queued and single-shot: the coroutine resumes from the event loop after the emit, not
        // inside it, and the connection goes away after one use.
        QObject::connect(_toast.data(), &TopToast::closed, _receiver.get(), [waiter] { waiter.resume(); },
                         Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    void await_resume() const noexcept {}

private:
    QPointer<TopToast> _toast;
    std::unique_ptr<QObject> _receiver;
};

} // namespace

QCoro::Task<> untilClosed(QPointer<TopToast> toast)
{
    // ClosedWait rewraps the pointer in its own QPointer, so a toast deleted before the await
    // reads as closed.
    ClosedWait closed(toast.data());
    co_await std::move(closed);
}
