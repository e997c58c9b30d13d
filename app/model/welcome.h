#pragma once
// What the two home pages read of their route arguments for the one-time welcome.

#include <QString>
#include <QVariantMap>

// Only a "showWelcome" that is the truth value true asks for the welcome.
bool welcomeRequested(const QVariantMap &routeArgs);
// "welcomeText" when it holds text, else "Login berhasil. Selamat datang!".
QString staffWelcomeText(const QVariantMap &routeArgs);
