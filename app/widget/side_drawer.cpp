/*
 * Lays a drawer over the host window: a scrim whose alpha follows the animation value t from 0 to
 * 1, and a panel that _place slides in from the left. Opening runs t from 0 to 1. close runs t
 * from its current value back to 0, and when that finishes the drawer emits closed, hides and
 * deletes itself. An event filter on the host keeps the overlay and panel sized to the host.
 */
#include "widget/side_drawer.h"
#include "widget/navigator.h"
#include "widget/page_overlay.h"
#include "widget/theme.h"

#include <QEasingCurve>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

SideDrawer::SideDrawer(QWidget *host, QWidget *content, int panelWidth)
    : QWidget(host), _panel(new QWidget(this)), _content(content), _anim(new QVariantAnimation(this)),
      _panelWidth(panelWidth)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // StrongFocus plus setFocus below let Esc reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    markAsOverlay(this);
    _panel->setObjectName(QStringLiteral("sideDrawerPanel"));
    _panel->setAttribute(Qt::WA_StyledBackground);
    _panel->setStyleSheet(QStringLiteral("#sideDrawerPanel { background: ")
        + theme::css(theme::panel()) + QStringLiteral("; border-top-right-radius: 16px;"
                                         " border-bottom-right-radius: 16px; }"));
    auto *layout = new QVBoxLayout(_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout reparents content into the panel, so it is deleted along with the drawer; a null
    // content leaves the panel empty.
    if (content)
        layout->addWidget(content);
    host->installEventFilter(this);
    _anim->setStartValue(0.0);
    _anim->setEndValue(1.0);
    _anim->setDuration(250);
    _anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(_anim, &QVariantAnimation::valueChanged, this, [this] {
        _place();
        update();
    });
    // finished also fires after the opening slide; only a closing drawer is removed.
    connect(_anim, &QVariantAnimation::finished, this, [this] {
        if (_closing) {
            emit closed();
            hide();
            deleteLater();
        }
    });
    // The panel is placed at t = 0 (fully off-screen left) before the first frame is shown.
    setGeometry(host->rect());
    _place();
    show();
    raise();
    setFocus();
    _anim->start();
}

SideDrawer *SideDrawer::of(const QWidget *widget)
{
    // The search starts at the parent, so it returns an enclosing drawer, never widget itself.
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto *d = qobject_cast<SideDrawer *>(w))
            return d;
    return nullptr;
}

SideDrawer *SideDrawer::openFor(QWidget *page, QWidget *content)
{
    QWidget *host = overlayHostFor(page);
    if (!host) {
        // content is deleted here, so ownership passes from the caller in both outcomes.
        delete content;
        return nullptr;
    }
    auto *side = new SideDrawer(host, content);
    // Out of sight while a page opened from it is on top, back as it was on the way back.
    tieToPage(side, page);
    return side;
}

void SideDrawer::close()
{
    // Repeated calls do nothing, so a running close is not restarted.
    if (_closing)
        return;
    _closing = true;
    // While sliding out, clicks pass through to the page below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const qreal now = _anim->currentValue().toReal();
    _anim->stop();
    _anim->setStartValue(now);
    _anim->setEndValue(0.0);
    _anim->setEasingCurve(QEasingCurve::InCubic);
    // Duration is proportional to how far open the drawer is: fully open takes 200 ms, half open
    // 100 ms, and it never drops below 1 ms.
    _anim->setDuration(std::max(1, int(200 * now)));
    _anim->start();
}

void SideDrawer::_place()
{
    // Example: a 300-wide window gives min(320, 244) = 244; a 1000-wide window gives 320. x runs
    // from -w at t = 0 to 0 at t = 1.
    const int w = std::min(_panelWidth, std::max(200, width() - 56));
    const qreal t = _anim->currentValue().toReal();
    _panel->setGeometry(int(-w + w * t), 0, w, height());
}

void SideDrawer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The scrim's theme alpha is scaled by the progress, so it fades in and out with the slide.
    p.fillRect(rect(), theme::withAlpha(theme::scrim(), int(theme::scrim().alpha() * _anim->currentValue().toReal())));
}

void SideDrawer::mousePressEvent(QMouseEvent *event)
{
    // Accepting stops presses on the scrim from reaching widgets under the overlay; only presses
    // outside the panel close it.
    event->accept();
    if (!_panel->geometry().contains(event->position().toPoint()))
        close();
}

void SideDrawer::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool SideDrawer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        _place();
    }
    return QWidget::eventFilter(watched, event);
}
