#pragma once
// A snack bar: a short dark message bar at the bottom of the window for a few seconds. Not modal;
// a newer one takes the place of the one shown. It belongs to the page that raised it
// (widget/page_overlay.h).

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>

class SnackBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SnackBar)
public:
    SnackBar(QWidget *host, QString text, std::chrono::milliseconds duration);
    const QString &text() const { return _text; }
    const QColor &background() const { return _background; }
    void setBackground(const QColor &color);

    // The snack bar shown now over host, or nullptr.
    static SnackBar *current(QWidget *host);

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _place();
    QString _text;
    QColor _background;
};

// Shows text over context's window; nothing when context is no longer shown.
SnackBar *showSnackBar(QWidget *context, const QString &text,
                       std::chrono::milliseconds duration = std::chrono::milliseconds(4000));
