#pragma once
// The first page: the splash animation for 3 s, then the sign-in page in its place.

#include <QPixmap>
#include <QWidget>

class QTimer;
class QVariantAnimation;

class SplashScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SplashScreen)
public:
    explicit SplashScreen(QWidget *parent = nullptr);
    ~SplashScreen() override;

    static constexpr int kDelayMs = 3000;

protected:
    void paintEvent(QPaintEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    void _finish();

    QTimer *_timer;
    QVariantAnimation *_pulse;
    QPixmap _art;   // the mark at the shown width, while the page shows
};
