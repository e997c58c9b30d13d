#pragma once
// A small turning progress ring (the busy mark of buttons).

#include <QColor>
#include <QWidget>

class QVariantAnimation;

class Spinner final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Spinner)
public:
    explicit Spinner(int size = 18, QColor color = Qt::white, QWidget *parent = nullptr);
    void setColor(const QColor &c);

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    QColor _color;
    QVariantAnimation *_anim;
};
