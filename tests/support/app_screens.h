#pragma once
// The ui tests' screenshots of the whole application: a new LorentaApp for each test with its window
// shown, and the window's pictures saved as build/screenshots/<name>.png for review.

#include "shell/lorenta_app.h"

#include <QImage>
#include <QString>

#include <memory>

class AppScreens final
{
public:
    // The folder (LORENTA_BUILD_DIR/screenshots, made when missing) and the idle backend the
    // pages take; false when the folder cannot be made. Once, in initTestCase().
    bool prepare();
    // A new application whose window is shown and exposed. In init().
    bool open();
    // In cleanup().
    void close() { app.reset(); }

    // The window's picture as it is now, saved under name; a failed save fails the test.
    QImage save(const QString &name);

    std::unique_ptr<LorentaApp> app;   // between open() and close()

private:
    QString _dir;
};
