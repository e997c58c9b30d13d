#include "shell/lorenta_app.h"

#include "app_settings.h"
#include "backend/backend.h"
#include "heap_policy.h"
#include "service/feedback.h"

#include <QApplication>
#include <QDebug>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    keepLargeBuffersOffTheHeap();

    // 1. The UI toolkit.
    QApplication app(argc, argv);
    QApplication::setOrganizationName(u"Lorenta"_s);
    QApplication::setApplicationName(u"lorenta"_s);
    QApplication::setApplicationDisplayName(u"Sistem Keuangan Lorenta"_s);
    QApplication::setApplicationVersion(app_settings::version());

    // The backend and web site: the build's, or the ones the environment and the command line name.
    const app_settings::Startup startup =
        app_settings::fromStartup(QApplication::arguments(), QProcessEnvironment::systemEnvironment());
    switch (startup.action) {
    case app_settings::Startup::Action::Help:
    case app_settings::Startup::Action::Version:
        std::fputs(qPrintable(startup.message + u'\n'), stdout);
        return 0;
    case app_settings::Startup::Action::Fail:
        std::fputs(qPrintable(u"lorenta: "_s + startup.message + u'\n'), stderr);
        return 2;
    case app_settings::Startup::Action::Run:
        break;
    }
    app_settings::set(startup.settings);

    // 2. Date formatting of every locale ships with Qt itself; nothing to load.

    // 3. The one backend client of the process.
    BackendOptions options;
    options.url = startup.settings.url;
    options.anonKey = startup.settings.anonKey;
    options.persistSession = true;
    options.autoRefresh = true;
    Backend::initialize(options);
    feedbackHook().url = QUrl(startup.settings.feedbackHookUrl);

    // 4. The application, on the initial route "/".
    LorentaApp lorenta;
    lorenta.start(u"/"_s);
    return app.exec();
}
