#pragma once
// Where the application finds its backend and the web pages it links to. The build gives the
// defaults (a hosted build bakes in its project); at start the environment, then the command line,
// may name another backend URL, anonymous key and web site, so one build serves any backend and a
// change of port or key never recompiles anything. The build's values live in app_settings.cpp
// alone: changing one recompiles that file only.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct AppSettings
{
    QString url;               // the backend project
    QString anonKey;           // its public anonymous key
    QString webSite;           // the product web site with the auth-callback pages
    QString feedbackHookUrl;   // the feedback spreadsheet web hook; empty: none
    QString helpTextUrl;       // the two help guides; empty: not set up
    QString helpVideoUrl;
    bool operator==(const AppSettings &) const = default;
};

namespace app_settings {

AppSettings built();
QString version();

// What start-up does with its arguments.
struct Startup
{
    enum class Action { Run, Help, Version, Fail };
    Action action = Action::Run;
    AppSettings settings;   // for Run
    QString message;        // the help text, the version, or what is wrong
};

// The build's values, then LORENTA_SUPABASE_URL, LORENTA_SUPABASE_ANON_KEY, LORENTA_WEB_SITE and
// LORENTA_FEEDBACK_HOOK_URL where set and not empty, then the options --url, --anon-key and
// --web-site (the last of a repeated one). arguments start with the program's name. A URL that is
// not http(s) with a host, or an empty key, fails.
Startup fromStartup(const QStringList &arguments, const QProcessEnvironment &environment);

// The process's settings: the build's until start-up sets its own.
const AppSettings &current();
void set(AppSettings settings);

} // namespace app_settings
