#pragma once
// A navigation drawer laid over the window: a dimming scrim and a panel sliding in from the left.
// Clicking the scrim or pressing Esc closes it; once closed it deletes itself and its content.

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

class SideDrawer final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SideDrawer)
public:
    // Lays the drawer over host (the window's overlay layer); takes ownership of content.
    SideDrawer(QWidget *host, QWidget *content, int panelWidth = 320);

    QWidget *content() const { return _content; }
    QWidget *panel() const { return _panel; }
    bool isClosing() const { return _closing; }

    // The drawer holding widget, or nullptr.
    static SideDrawer *of(const QWidget *widget);
    // A drawer over page's window that belongs to page (widget/page_overlay.h): hidden while
    // another page is on top, gone when page leaves its stack; nullptr (content deleted) when page
    // has no window.
    static SideDrawer *openFor(QWidget *page, QWidget *content);

public slots:
    void close();

signals:
    void closed();   // the closing slide has finished; the drawer is deleted right after

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _place();

    QWidget *_panel;
    QPointer<QWidget> _content;
    QVariantAnimation *_anim;
    int _panelWidth;
    bool _closing = false;
};
