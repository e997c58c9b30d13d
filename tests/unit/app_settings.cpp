// The backend and web site a start uses: the build's, replaced by the environment, then by the
// command line; what is not an address or no key stops the start with a reason.
#include "app_settings.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Action = app_settings::Startup::Action;

// Checks app_settings::fromStartup on each combination of command line and environment, then
// checks the settings the process keeps through current() and set().
class AppSettingsTest : public QObject
{
    Q_OBJECT
private slots:
    // url, anonKey and webSite are compared only for rows whose action is Run, and message only
    // for the others, so each row fills the columns it does not use with empty strings.
    void startupSettings_data()
    {
        QTest::addColumn<QStringList>("arguments");   // after the program's name
        QTest::addColumn<QStringList>("environment"); // NAME=value
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("url");             // expected when the start runs
        QTest::addColumn<QString>("anonKey");
        QTest::addColumn<QString>("webSite");
        QTest::addColumn<QString>("message");         // a part of it, when it does not run

        // Rows that keep the build's backend take their expected values from built(), so they hold
        // whatever the build is configured with.
        const AppSettings b = app_settings::built();
        // Most rows supply this key so the start can reach Run; the "no key anywhere" row shows a
        // start with no key failing.
        const QStringList key{u"LORENTA_SUPABASE_ANON_KEY=env.key"_s};
        QTest::newRow("the build's backend with a key from the environment")
            << QStringList() << key << int(Action::Run) << b.url << u"env.key"_s << b.webSite << QString();
        QTest::newRow("the environment names all three")
            << QStringList()
            << QStringList{u"LORENTA_SUPABASE_URL=https://abc.supabase.co"_s, u"LORENTA_SUPABASE_ANON_KEY=k1"_s,
                           u"LORENTA_WEB_SITE=https://lorenta.example"_s}
            << int(Action::Run) << u"https://abc.supabase.co"_s << u"k1"_s << u"https://lorenta.example"_s << QString();
        // An empty LORENTA_SUPABASE_URL counts as unset, so the build's url is still expected.
        QTest::newRow("an empty variable keeps the build's value")
            << QStringList() << (key + QStringList{u"LORENTA_SUPABASE_URL="_s}) << int(Action::Run) << b.url << u"env.key"_s
            << b.webSite << QString();
        // Both the "--name value" and "--name=value" spellings are used, and the command-line url
        // replaces the environment's https one.
        QTest::newRow("options win over the environment")
            << QStringList{u"--url"_s, u"http://127.0.0.1:54400"_s, u"--anon-key=opt.key"_s, u"--web-site"_s,
                           u"http://127.0.0.1:54400"_s}
            << (key + QStringList{u"LORENTA_SUPABASE_URL=https://abc.supabase.co"_s}) << int(Action::Run)
            << u"http://127.0.0.1:54400"_s << u"opt.key"_s << u"http://127.0.0.1:54400"_s << QString();
        // When an option is repeated, the later value, port 2, is kept.
        QTest::newRow("the last of a repeated option")
            << QStringList{u"--url"_s, u"http://127.0.0.1:1"_s, u"--url"_s, u"http://127.0.0.1:2"_s} << key
            << int(Action::Run) << u"http://127.0.0.1:2"_s << u"env.key"_s << b.webSite << QString();

        // "--anon-key=" gives an empty value, and the environment has no key either, so the start
        // fails with a message mentioning "anonymous key".
        QTest::newRow("no key anywhere") << QStringList{u"--anon-key="_s} << QStringList() << int(Action::Fail)
                                         << QString() << QString() << QString() << u"anonymous key"_s;
        // The expected part of the message quotes the rejected value, so the reason names what was
        // given.
        QTest::newRow("a URL without a scheme")
            << QStringList{u"--url"_s, u"127.0.0.1:54321"_s} << key << int(Action::Fail) << QString() << QString()
            << QString() << u"\"127.0.0.1:54321\""_s;
        QTest::newRow("a web site of another scheme")
            << QStringList{u"--web-site"_s, u"file:///tmp"_s} << key << int(Action::Fail) << QString() << QString()
            << QString() << u"web site"_s;
        QTest::newRow("an option nobody knows") << QStringList{u"--port=1"_s} << key << int(Action::Fail) << QString()
                                                << QString() << QString() << u"port"_s;
        QTest::newRow("a stray argument") << QStringList{u"extra"_s} << key << int(Action::Fail) << QString()
                                          << QString() << QString() << u"extra"_s;
        // Help and Version are actions of their own; their message must contain an option name or
        // the version string.
        QTest::newRow("help names the options") << QStringList{u"--help"_s} << QStringList() << int(Action::Help)
                                                << QString() << QString() << QString() << u"--anon-key"_s;
        QTest::newRow("version") << QStringList{u"--version"_s} << QStringList() << int(Action::Version) << QString()
                                 << QString() << QString() << app_settings::version();
    }
    void startupSettings()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, environment);
        QFETCH(int, action);
        // An empty QProcessEnvironment keeps the system's own variables out of the result. Each
        // pair is split at its first '=': section 0 is the name and section 1 onward is the value,
        // so a value may itself contain '='.
        QProcessEnvironment env;
        for (const QString &pair : environment)
            env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        // The program name is prepended because the rows list only what follows it.
        const app_settings::Startup s = app_settings::fromStartup(QStringList{u"lorenta"_s} + arguments, env);
        QCOMPARE(int(s.action), action);
        if (s.action == Action::Run) {
            QTEST(s.settings.url, "url");
            QTEST(s.settings.anonKey, "anonKey");
            QTEST(s.settings.webSite, "webSite");
            // No row changes the help text URL, so it must equal the build's whatever else is
            // overridden.
            QCOMPARE(s.settings.helpTextUrl, app_settings::built().helpTextUrl);
        } else {
            QFETCH(QString, message);
            QVERIFY2(s.message.contains(message), qPrintable(s.message));
        }
    }

    void processSettingsStartAsTheBuilds()
    {
        // Expects the process settings to equal built() at this point, before this test calls
        // set().
        QCOMPARE(app_settings::current(), app_settings::built());
        AppSettings other = app_settings::built();
        other.webSite = u"https://lorenta.example"_s;
        // After set(), current() must return the changed web site.
        app_settings::set(other);
        QCOMPARE(app_settings::current().webSite, u"https://lorenta.example"_s);
    }
};

QTEST_GUILESS_MAIN(AppSettingsTest)
#include "app_settings.moc"
