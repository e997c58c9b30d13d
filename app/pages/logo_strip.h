#pragma once

#include <QPixmap>
#include <QWidget>

// The four logos above the sign-in and password-reset cards: equal height, centred, wrapping
// onto further rows when the width runs out.
class LogoStrip final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogoStrip)
public:
    explicit LogoStrip(QWidget *parent = nullptr);

    static int logoHeight(int availableWidth);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    struct Placed
    {
        int logo;
        QRect rect;
    };
    QList<Placed> _layout(int width) const;

    QList<QPixmap> _logos;
};
