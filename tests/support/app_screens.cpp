/*
 * Prepares the screenshot folder and the idle backend once, then builds a LorentaApp for each
 * test, shows its window, and grabs the window into PNG files in that folder.
 */
#include "app_screens.h"

#include "app_session.h"

#include <QDir>
#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;

bool AppScreens::prepare()
{
    app_session::idleBackend();
    // Falls back to the working directory when LORENTA_BUILD_DIR is unset.
    _dir = qEnvironmentVariable("LORENTA_BUILD_DIR", QDir::currentPath()) + u"/screenshots"_s;
    return QDir().mkpath(_dir);
}

bool AppScreens::open()
{
    app = std::make_unique<LorentaApp>();
    app->window()->show();
    return QTest::qWaitForWindowExposed(app->window());
}

QImage AppScreens::save(const QString &name)
{
    const QImage img = app->window()->grab().toImage();
    const QString path = _dir + u'/' + name + u".png"_s;
    QTest::qVerify(img.save(path), "img.save(path)", qPrintable(path), __FILE__, __LINE__);
    return img;
}
