/*
 * Reads the live screen for the walk tests. visibleWidgets collects every visible top-level window
 * and its visible descendants, and shownText maps a widget to its displayed text by type.
 * screenTexts and screenShows build on both to list or search that text. shownFileDialog finds an
 * open file dialog, and saveShot grabs the whole primary screen after forcing repaints.
 */
#include "walk_screen.h"

#include "widget/drawer_parts.h"
#include "widget/helper_card.h"
#include "widget/pop_notifier.h"
#include "widget/snack_bar.h"
#include "widget/top_toast.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <algorithm>

namespace walk {

QList<QWidget *> visibleWidgets()
{
    QList<QWidget *> out;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        out << top;
        // findChildren walks the whole subtree, so nested widgets count too.
        for (QWidget *w : top->findChildren<QWidget *>())
            if (w->isVisible())
                out << w;
    }
    return out;
}

QString shownText(const QWidget *w)
{
    // Types are tried in order and the first match wins. A notice yields its title and message on
    // two lines; any other widget yields an empty string, which screenTexts drops.
    if (auto *l = qobject_cast<const QLabel *>(w))
        return l->text();
    if (auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->text();
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text();
    if (auto *t = qobject_cast<const TopToast *>(w))
        return t->message();
    if (auto *n = qobject_cast<const NoticeWidget *>(w))
        return n->title() + u'\n' + n->message();
    if (auto *s = qobject_cast<const SnackBar *>(w))
        return s->text();
    if (auto *e = qobject_cast<const ElidedLabel *>(w))
        return e->text();
    if (auto *d = qobject_cast<const DrawerItem *>(w))
        return d->label();
    return {};
}

QStringList screenTexts()
{
    QStringList out;
    for (QWidget *w : visibleWidgets())
        if (const QString t = shownText(w); !t.isEmpty())
            out << t;
    return out;
}

bool screenShows(const QString &text)
{
    const QStringList texts = screenTexts();
    // Matches by substring, so "Simpan" is found inside "Simpan data".
    return std::any_of(texts.begin(), texts.end(), [&](const QString &t) { return t.contains(text); });
}

QFileDialog *shownFileDialog()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QFileDialog *>(top); d && d->isVisible())
            return d;
    return nullptr;
}

bool saveShot(const QString &path)
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible())
            top->repaint();
    QApplication::processEvents();
    QTest::qWait(50);
    // grabWindow(0) takes the whole screen. The result is false when there is no primary screen or
    // the PNG cannot be written.
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen && screen->grabWindow(0).save(path, "PNG");
}

} // namespace walk
