#include "splash_screen.h"
#include "widget/theme.h"

#include "widget/assets.h"
#include "widget/navigator.h"

#include "pages/auth_page.h"

#include <QPainter>
#include <QRadialGradient>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

SplashScreen::SplashScreen(QWidget *parent)
    : QWidget(parent), _timer(new QTimer(this)), _pulse(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    _timer->setSingleShot(true);
    _timer->setInterval(kDelayMs);
    connect(_timer, &QTimer::timeout, this, &SplashScreen::_finish);
    _timer->start();

    // The animation: the mark breathes and a ring of light turns around it.
    _pulse->setStartValue(0.0);
    _pulse->setEndValue(1.0);
    _pulse->setDuration(1400);
    _pulse->setLoopCount(-1);
    connect(_pulse, &QVariantAnimation::valueChanged, this, [this] { update(); });
    _pulse->start();
}

SplashScreen::~SplashScreen()
{
    _timer->stop();
}

void SplashScreen::_finish()
{
    Navigator *nav = Navigator::of(this);
    if (!nav)
        return;
    // A plain push in place of this page, not the named route; a restored sign-in does not skip it.
    nav->replace(new AuthPage);
}

// Under another page the mark is not drawn: its pixels (a megabyte at 720 wide) go until it shows again.
void SplashScreen::hideEvent(QHideEvent *)
{
    _art = QPixmap();
}

void SplashScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QLinearGradient bg(r.topLeft(), r.bottomLeft());
    bg.setColorAt(0, theme::splashTop());
    bg.setColorAt(1, Qt::white);
    p.fillRect(r, bg);

    // 720 wide, scaled down to fit the window.
    const qreal w = std::min<qreal>(720, r.width() - 32);
    const qreal h = w * 405.0 / 720.0;
    const QPointF c = r.center();
    QRadialGradient glow(c, w * 0.55);
    glow.setColorAt(0, theme::withAlpha(theme::seed(), 60));
    glow.setColorAt(1, theme::withAlpha(theme::seed(), 0));
    p.fillRect(r, glow);

    const qreal t = _pulse->currentValue().toReal();
    const qreal breathe = 1.0 + 0.04 * std::sin(t * 2 * M_PI);
    const qreal dpr = devicePixelRatioF();
    if (_art.isNull() || std::abs(_art.width() / _art.devicePixelRatio() - w) > 1)
        _art = assets::pixmapForWidth(assets::kSplash, int(w), dpr);
    p.save();
    p.translate(c);
    p.scale(breathe, breathe);
    p.drawPixmap(QPointF(-w / 2, -h / 2), _art);
    p.restore();

    // The turning ring around the mark (the mark sits at 50 %/37 % of the art).
    const QPointF mark(c.x(), c.y() - h / 2 + h * 0.37);
    const qreal radius = w * 0.135;
    QConicalGradient ring(mark, -t * 360);
    ring.setColorAt(0, theme::withAlpha(theme::seed(), 200));
    ring.setColorAt(0.5, theme::withAlpha(theme::seed(), 0));
    ring.setColorAt(1, theme::withAlpha(theme::seed(), 200));
    p.setPen(QPen(QBrush(ring), std::max(3.0, w / 160), Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(mark, radius, radius);

    // A progress bar along the art's bottom line.
    const QRectF track(c.x() - w * 0.153, c.y() - h / 2 + h * 0.647, w * 0.306, h * 0.025);
    const qreal done = 1.0 - qreal(_timer->remainingTime()) / kDelayMs;
    if (_timer->isActive()) {
        QRectF bar = track;
        bar.setWidth(track.width() * std::clamp(done, 0.0, 1.0));
        p.setPen(Qt::NoPen);
        p.setBrush(theme::splashMark());
        p.drawRoundedRect(bar, bar.height() / 2, bar.height() / 2);
    }
}
