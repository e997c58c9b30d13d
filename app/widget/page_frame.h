#pragma once
// A page's frame: the page background, the title bar and the body below it.

#include <QWidget>

class AppBackground;
class TitleBar;

class PageFrame final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageFrame)
public:
    // Takes ownership of body. The veil: white when light, at the given opacity.
    PageFrame(const QString &title, QWidget *body, QWidget *parent = nullptr, bool light = true,
              double veilOpacity = 0.35);

    TitleBar *titleBar() const { return _titleBar; }
    AppBackground *background() const { return _background; }

private:
    TitleBar *_titleBar;
    AppBackground *_background;
};
