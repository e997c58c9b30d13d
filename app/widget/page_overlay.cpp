#include "widget/page_overlay.h"

#include "widget/navigator.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QString &signedInUser()
{
    static QString user;
    return user;
}

class OverlayTie;

QList<OverlayTie *> &ties()
{
    static QList<OverlayTie *> all;
    return all;
}

// Kept as a child of the overlay, so that it goes with it.
class OverlayTie final : public QObject
{
public:
    OverlayTie(QWidget *overlay, QWidget *page, Navigator *nav, std::function<void()> close)
        : QObject(overlay), _overlay(overlay), _page(page), _close(std::move(close)), _user(signedInUser())
    {
        ties().append(this);
        connect(nav, &Navigator::currentChanged, this, &OverlayTie::_follow);
        connect(nav, &Navigator::pageRemoved, this, [this](QWidget *gone) {
            if (gone == _page)
                closeNow();
        });
        connect(page, &QObject::destroyed, this, &OverlayTie::closeNow);
        _follow(nav->current());
    }
    ~OverlayTie() override { ties().removeOne(this); }

    const QString &user() const { return _user; }

    void closeNow()
    {
        if (_closed)
            return;
        _closed = true;
        if (_close) {
            const auto close = std::move(_close);
            close();
        } else if (_overlay) {
            _overlay->hide();
            _overlay->deleteLater();
        }
    }

private:
    // Shown only while its page is the one on top; hidden by anything else stays hidden.
    void _follow(QWidget *current)
    {
        if (!_overlay || _closed)
            return;
        if (current != _page) {
            if (!_overlay->isHidden()) {
                _coveredHidden = true;
                _overlay->hide();
            }
        } else if (_coveredHidden) {
            _coveredHidden = false;
            _overlay->show();
            _overlay->raise();
        }
    }

    QPointer<QWidget> _overlay;
    QPointer<QWidget> _page;
    std::function<void()> _close;
    const QString _user;
    bool _closed = false;
    bool _coveredHidden = false;
};

// The page on nav's stack that widget is or sits in (through the parents of a dialog, too).
QWidget *pageIn(const Navigator *nav, QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget())
        if (nav->contains(w))
            return w;
    return nullptr;
}

} // namespace

void tieToPage(QWidget *overlay, QWidget *context, std::function<void()> close)
{
    Navigator *nav = Navigator::of(context);
    QWidget *page = nav ? pageIn(nav, context) : nullptr;
    if (!overlay || !page)
        return;
    new OverlayTie(overlay, page, nav, std::move(close));
}

void markAsOverlay(QWidget *widget)
{
    widget->setProperty("lorentaOverlay", true);
}

bool isOverlay(const QWidget *widget)
{
    return widget && widget->property("lorentaOverlay").toBool();
}

void setSignedInUser(const QString &userId)
{
    signedInUser() = userId;
    if (userId.isEmpty())
        return;   // a sign-out alone: the pages that go take their overlays with them
    QList<QPointer<OverlayTie>> raisedBefore;
    for (OverlayTie *t : ties())
        if (t->user() != userId)
            raisedBefore.append(t);
    for (const QPointer<OverlayTie> &t : raisedBefore)
        if (t)
            t->closeNow();
}

TopLane::TopLane(QWidget *host) : QObject(host)
{
    setObjectName(u"lorentaTopLane"_s);
    host->installEventFilter(this);
}

TopLane *TopLane::of(QWidget *host)
{
    if (!host)
        return nullptr;
    if (auto *lane = host->findChild<TopLane *>(u"lorentaTopLane"_s, Qt::FindDirectChildrenOnly))
        return lane;
    return new TopLane(host);
}

void TopLane::add(QWidget *member, std::function<void()> relayout)
{
    _members.append(Member{member, std::move(relayout), 0});
    member->installEventFilter(this);
    connect(member, &QObject::destroyed, this, [this](QObject *gone) {
        _members.removeIf([gone](const Member &m) { return m.widget.isNull() || m.widget.data() == gone; });
        // Later: the one going may be in the middle of its own teardown.
        QTimer::singleShot(0, this, [this] { _relayoutAfter(nullptr); });
    });
}

int TopLane::topFor(const QWidget *member, int height, qreal alignY)
{
    const auto *host = static_cast<const QWidget *>(parent());
    const auto aligned = [&](int h) { return int(std::lround((host->height() - h) * (1 + alignY) / 2)); };
    int y = -1;   // the next free top edge, once the first shown member has placed the lane
    for (Member &m : _members) {
        if (!m.widget)
            continue;
        const bool self = m.widget == member;
        if (self)
            m.height = height;
        else if (m.widget->isHidden())
            continue;
        if (y < 0)
            y = aligned(m.height);
        if (self)
            return y;
        y += m.height + kGap;
    }
    return aligned(height);
}

void TopLane::_relayoutAfter(const QWidget *member)
{
    if (_relayouting)
        return;
    _relayouting = true;
    bool after = member == nullptr;
    const QList<Member> members = _members;   // a relayout may add or drop one
    for (const Member &m : members) {
        if (!m.widget)
            continue;
        if (after && m.relayout)
            m.relayout();
        if (m.widget == member)
            after = true;
    }
    _relayouting = false;
}

bool TopLane::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == parent()) {
        // After the members' own handling of the same resize: each then finds the heights above it.
        if (type == QEvent::Resize)
            QTimer::singleShot(0, this, [this] { _relayoutAfter(nullptr); });
    } else if (type == QEvent::Show || type == QEvent::Hide) {
        _relayoutAfter(static_cast<QWidget *>(watched));
    }
    return QObject::eventFilter(watched, event);
}
