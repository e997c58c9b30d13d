#pragma once
// The top toast: a dark message pill near the top of the window that closes itself. While it is
// open it takes the mouse: the first click anywhere closes it (and only it). A toast belongs to the
// page that raised it (widget/page_overlay.h) and shows below the toasts and notices already shown.

#include "widget/icons.h"
#include "widget/theme.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

class QVariantAnimation;

struct ToastOptions
{
    std::optional<AppIcon> icon = AppIcon::CheckCircle;   // nullopt: the message alone
    std::chrono::milliseconds duration{1600};
    QColor background = theme::pill();              // black at 87 %
    QColor foreground = QColor(Qt::white);
    qreal alignY = -0.92;                                  // -1 top edge .. 1 bottom edge
    std::chrono::milliseconds transition{220};
};

class TopToast final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TopToast)
public:
    TopToast(QWidget *host, QString message, ToastOptions options);
    ~TopToast() override;

    const QString &message() const { return _message; }
    bool isClosing() const { return _closing; }
    bool hasClosed() const { return _closedEmitted; }
    // The pill's rectangle in host coordinates (at full scale).
    QRect pillRect() const;

public slots:
    void close();   // closes this toast only; later calls do nothing

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _layoutPill();

    QString _message;
    ToastOptions _options;
    QVariantAnimation *_anim = nullptr;
    QRect _pill;
    QRect _textRect;
    bool _closing = false;
    bool _closedEmitted = false;
};

// Shows a toast for context's window and returns it, or nullptr (nothing shown) when context is
// no longer shown. Several may be open at once, each below the previous.
TopToast *showTopToast(QWidget *context, const QString &message, const ToastOptions &options = {});
TopToast *showTopToast(QWidget *context, const QString &message, AppIcon icon,
                       std::chrono::milliseconds duration = std::chrono::milliseconds(1600));
// Completes when the toast has closed (at once for nullptr).
QCoro::Task<> untilClosed(QPointer<TopToast> toast);
