/*
 * Stacks the title bar over an optional body inside an inner widget, then gives that widget to an
 * AppBackground that fills the frame through a zero-margin layout.
 */
#include "widget/page_frame.h"

#include "widget/app_background.h"
#include "widget/title_bar.h"

#include <QVBoxLayout>

PageFrame::PageFrame(const QString &title, QWidget *body, QWidget *parent, bool light, double veilOpacity)
    : QWidget(parent)
{
    auto *inner = new QWidget;
    auto *col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    _titleBar = new TitleBar(title, inner);
    col->addWidget(_titleBar);
    // Stretch 1 lets the body take all height below the title bar.
    if (body)
        col->addWidget(body, 1);
    _background = new AppBackground(inner, light, veilOpacity, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_background);
}
