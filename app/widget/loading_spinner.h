#pragma once

#include <QWidget>

class QTimer;

// A small turning arc that stands in for content while it loads.
class LoadingSpinner final : public QWidget
{
    Q_OBJECT
public:
    explicit LoadingSpinner(QWidget *parent = nullptr, int diameter = 32);
    QSize sizeHint() const override { return {_diameter, _diameter}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    int _diameter;
    int _angle = 0;
    QTimer *_timer = nullptr;
};
