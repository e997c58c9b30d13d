#pragma once
// An input page's frame: the page frame (background, title bar, body) with the menu that opens the
// business drawer, and the page's leave check guarding the back action and every drawer entry.

#include "backend/backend.h"
#include "widget/usaha_drawer.h"

#include <QString>
#include <QWidget>

class PageFrame;
class QScrollArea;
class TitleBar;

// The vertically scrolling body of an input page: frameless, and the page's wallpaper shows
// through it. Takes ownership of content.
QScrollArea *scrollingBody(QWidget *content);

class InputFrame final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InputFrame)
public:
    struct Options
    {
        QString title;
        QString idUsaha;        // the drawer's business
        QString drawerKey;      // the drawer entry of this page ("trx", "bbp", ...)
        ConfirmLeave leaveCheck;   // true lets the page go; empty: always
        double veilOpacity = 0.28;
    };
    // Takes ownership of body; page is the page the frame fills (its parent).
    InputFrame(Options options, QWidget *body, QWidget *page, Backend &db = Backend::instance());

    TitleBar *titleBar() const;
    void openDrawer();   // what the menu does

private:
    Options _options;
    QWidget *_page;
    Backend &_db;
    PageFrame *_frame;
};
