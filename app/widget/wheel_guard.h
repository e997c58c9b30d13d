#pragma once
// The wheel changes a drop-down, a spin box or a slider only while it has the keyboard focus (a
// click or Tab gave it); over any other such control the wheel scrolls what holds it, as it does
// over the rest of the page. Installed once on the application.

#include <QObject>

class WheelGuard final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WheelGuard)
public:
    explicit WheelGuard(QObject *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;
};
