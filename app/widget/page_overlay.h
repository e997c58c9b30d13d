#pragma once
// What is laid over the window for a page (toasts, notices, snack bars, drawers) belongs to that
// page: hidden while another page covers it, shown again when it is back on top, and closed when
// it leaves its stack or another user signs in. And the band near the top of a window where
// toasts and notices show, one below the other, so that none covers another.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

// Ties overlay to the page that context is or sits in (a dialog counts as its parent page's).
// close runs once, when that page leaves its stack or another user signs in; by default it hides
// the overlay and deletes it later. Nothing is tied for a context on no page stack.
void tieToPage(QWidget *overlay, QWidget *context, std::function<void()> close = {});

// Marks widget as laid over a window (a toast, a notice, a snack bar, a drawer): what floats on a
// page, such as the help button, keeps below such widgets.
void markAsOverlay(QWidget *widget);
bool isOverlay(const QWidget *widget);

// The signed-in user's ID, empty when nobody is: a sign-in of anyone other than the user an
// overlay was raised under closes that overlay. The application shell keeps it current.
void setSignedInUser(const QString &userId);

class TopLane final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TopLane)
public:
    // The lane of host (made on first use; it goes with host).
    static TopLane *of(QWidget *host);

    // Adds member, a child of host, below those already there. relayout is called whenever the
    // member's place may have changed (one above it came, went, or was hidden or shown).
    void add(QWidget *member, std::function<void()> relayout);
    // The top edge of member's box of the given height: the first shown member sits at alignY
    // (-1 the top edge, 1 the bottom edge of the host), each later one below the one before.
    int topFor(const QWidget *member, int height, qreal alignY = -0.92);

    static constexpr int kGap = 8;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TopLane(QWidget *host);
    void _relayoutAfter(const QWidget *member);

    struct Member
    {
        QPointer<QWidget> widget;
        std::function<void()> relayout;
        int height = 0;
    };
    QList<Member> _members;
    bool _relayouting = false;
};
