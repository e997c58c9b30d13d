#include "shell/lorenta_app.h"

#include "backend/backend.h"
#include "service/feedback.h"

#include <QApplication>
#include <QDebug>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    // 1. The UI toolkit.
    QApplication app(argc, argv);
    QApplication::setOrganizationName(u"Lorenta"_s);
    QApplication::setApplicationName(u"lorenta"_s);
    QApplication::setApplicationDisplayName(u"Sistem Keuangan Lorenta"_s);
    QApplication::setApplicationVersion(QString::fromUtf8(LORENTA_VERSION));

    // 2. Date formatting of every locale ships with Qt itself; nothing to load.

    // 3. The one backend client of the process, from the build settings.
    BackendOptions options;
    options.url = QString::fromUtf8(LORENTA_SUPABASE_URL);
    options.anonKey = QString::fromUtf8(LORENTA_SUPABASE_ANON_KEY);
    if (options.anonKey.isEmpty())
        options.anonKey = qEnvironmentVariable("LORENTA_ANON_KEY");
    options.persistSession = true;
    options.autoRefresh = true;
    Backend::initialize(options);
    if (feedbackHook().url.isEmpty())
        feedbackHook().url = QUrl(qEnvironmentVariable("LORENTA_FEEDBACK_HOOK_URL"));

    // 4. The application, on the initial route "/".
    LorentaApp lorenta;
    lorenta.start(u"/"_s);
    return app.exec();
}
