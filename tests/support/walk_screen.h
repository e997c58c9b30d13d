#pragma once
// What the real window shows, read the way the walks check it: the visible widgets of every
// window (dialogs and overlays included), the texts they show, and pictures of the whole screen.

#include <QApplication>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QFileDialog;

namespace walk {

QList<QWidget *> visibleWidgets();

// What a widget shows as text: labels, buttons, fields, toasts, notices and snack bars.
QString shownText(const QWidget *w);
QStringList screenTexts();
bool screenShows(const QString &text);

template<typename T>
T *findShown(const QString &objectName)
{
    for (QWidget *w : visibleWidgets())
        if (w->objectName() == objectName)
            if (auto *t = qobject_cast<T *>(w))
                return t;
    return nullptr;
}

// A shown top-level window of that object name.
template<typename T>
T *shownTopLevel(const QString &objectName)
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->objectName() == objectName)
            if (auto *t = qobject_cast<T *>(top))
                return t;
    return nullptr;
}

QFileDialog *shownFileDialog();

// The whole screen, so that dialogs and overlays are in the picture too. Pending paints go out
// first: the X server shows only what has been flushed to it.
bool saveShot(const QString &path);

} // namespace walk
