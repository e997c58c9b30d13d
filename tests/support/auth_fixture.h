#pragma once

// Accounts and businesses on the test's lorenta-server, for the sign-in and registration tests.

#include "admin_secret.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// Why the sign-in tests cannot run here (environment unset, or the server lacks its auth or REST
// service); empty when they can.
QString authServerMissing();

// Backend::initialize() on LORENTA_TEST_URL / LORENTA_TEST_ANON_KEY, the session in memory only.
void initTestBackend();

QString uniqueEmail(const QString &prefix);

// A business row made directly in the database, under a fresh ID, its admin's secret kTestAdminSecret;
// returns the ID.
QString makeUsaha(const std::optional<QString> &namaUsaha, const QString &lokasi = QStringLiteral("Kota Uji"));

// Signs an account up through the auth service; returns its user ID, empty on failure.
QString signUpAccount(const QString &email, const QString &password, const QJsonObject &metadata);

// Runs one statement as the database superuser; returns the first column of each row.
QStringList testSql(const QByteArray &sql, const QList<std::optional<QByteArray>> &params = {});
