/*
 * Reads the welcome arguments strictly by type. A "true" string or the number 1 does not ask for
 * the welcome, and non-string or empty text falls back to the default greeting.
 */
#include "model/welcome.h"

using namespace Qt::StringLiterals;

bool welcomeRequested(const QVariantMap &routeArgs)
{
    const QVariant v = routeArgs.value(u"showWelcome"_s);
    return v.typeId() == QMetaType::Bool && v.toBool();
}

QString staffWelcomeText(const QVariantMap &routeArgs)
{
    const QVariant v = routeArgs.value(u"welcomeText"_s);
    if (v.typeId() == QMetaType::QString && !v.toString().isEmpty())
        return v.toString();
    return u"Login berhasil. Selamat datang!"_s;
}
