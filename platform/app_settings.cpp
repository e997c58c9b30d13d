/*
 * Builds the backend and web settings the application runs with. built() reads the compiled-in
 * values, and fromStartup() lays non-empty environment variables and then command-line options
 * over them and checks the result. A function-local static holds the process-wide copy: current()
 * reads it and set() replaces it. Until set() runs, current() answers the build's values.
 */
#include "app_settings.h"
#include "build_settings.h"

#include <QCommandLineParser>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// The static is initialised from built() on first use, so reading current() before any set()
// yields the compiled-in values.
AppSettings &process()
{
    static AppSettings s = app_settings::built();
    return s;
}

bool webAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && (url.scheme() == u"http"_s || url.scheme() == u"https"_s) && !url.host().isEmpty();
}

} // namespace

namespace app_settings {

AppSettings built()
{
    // This is aggregate initialisation, so the six values must stay in the field order of
    // AppSettings.
    return {QString::fromUtf8(LORENTA_SUPABASE_URL),      QString::fromUtf8(LORENTA_SUPABASE_ANON_KEY),
            QString::fromUtf8(LORENTA_WEB_SITE),          QString::fromUtf8(LORENTA_FEEDBACK_HOOK_URL),
            QString::fromUtf8(LORENTA_HELP_TEXT_URL),     QString::fromUtf8(LORENTA_HELP_VIDEO_URL)};
}

QString version()
{
    return QString::fromUtf8(LORENTA_VERSION);
}

Startup fromStartup(const QStringList &arguments, const QProcessEnvironment &environment)
{
    Startup out;
    AppSettings &s = out.settings;
    // Starts from the build's values rather than current(), so an earlier set() never carries into
    // the result.
    s = built();
    // An unset variable and one set to the empty string both leave the field unchanged, so the
    // environment cannot blank a value.
    const auto fromEnv = [&](const char *name, QString &field) {
        const QString value = environment.value(QString::fromLatin1(name));
        if (!value.isEmpty())
            field = value;
    };
    fromEnv("LORENTA_SUPABASE_URL", s.url);
    fromEnv("LORENTA_SUPABASE_ANON_KEY", s.anonKey);
    fromEnv("LORENTA_WEB_SITE", s.webSite);
    fromEnv("LORENTA_FEEDBACK_HOOK_URL", s.feedbackHookUrl);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Sistem Keuangan Lorenta"_s);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption ver = parser.addVersionOption();
    const QCommandLineOption url({u"url"_s}, u"The backend project's URL (LORENTA_SUPABASE_URL)."_s, u"url"_s);
    const QCommandLineOption key({u"anon-key"_s}, u"The backend's anonymous key (LORENTA_SUPABASE_ANON_KEY)."_s, u"key"_s);
    const QCommandLineOption site({u"web-site"_s}, u"The product web site with the auth-callback pages (LORENTA_WEB_SITE)."_s,
                                  u"url"_s);
    parser.addOptions({url, key, site});
    const auto fail = [&](const QString &why) {
        out.action = Startup::Action::Fail;
        out.message = why;
        return out;
    };
    // parse() reports bad options as a Fail result carrying the parser's text, instead of printing
    // and exiting.
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    // Help and version are answered before the positional and value checks, so "--help" succeeds
    // even when the configured URL is invalid.
    if (parser.isSet(help)) {
        out.action = Startup::Action::Help;
        out.message = parser.helpText();
        return out;
    }
    if (parser.isSet(ver)) {
        out.action = Startup::Action::Version;
        out.message = u"lorenta "_s + version();
        return out;
    }
    if (!parser.positionalArguments().isEmpty())
        return fail(u"Unexpected argument: "_s + parser.positionalArguments().first());
    // Command-line values win over the environment. An option given an empty value is taken as is,
    // and the checks below then catch it.
    if (parser.isSet(url))
        s.url = parser.value(url);
    if (parser.isSet(key))
        s.anonKey = parser.value(key);
    if (parser.isSet(site))
        s.webSite = parser.value(site);

    // The checks run on the merged values, so a bad build default also fails unless it is
    // overridden.
    if (!webAddress(s.url))
        return fail(u"The backend URL \"%1\" is not an http(s) address (--url or LORENTA_SUPABASE_URL)."_s.arg(s.url));
    if (s.anonKey.isEmpty())
        return fail(u"No anonymous key for the backend: give --anon-key or LORENTA_SUPABASE_ANON_KEY."_s);
    if (!webAddress(s.webSite))
        return fail(u"The web site \"%1\" is not an http(s) address (--web-site or LORENTA_WEB_SITE)."_s.arg(s.webSite));
    return out;
}

const AppSettings &current()
{
    return process();
}

void set(AppSettings settings)
{
    process() = std::move(settings);
}

} // namespace app_settings
