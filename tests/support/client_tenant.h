#pragma once
// A business with its admin, made straight in the throw-away database, for the backend client's
// tests. Every call makes fresh IDs, so tests sharing the database never see each other's rows.

#include "admin_secret.h"
#include "pg.h"
#include "server_fixture.h"

#include <QJsonDocument>
#include <QProcess>
#include <QTest>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QString>
#include <QUuid>

// A database of the test's own with the whole schema, so that the rows a test makes never reach
// the tests that count rows in the shared one. Returns its conninfo; throws when it cannot.
inline QByteArray clientSchemaDatabase(const QString &name)
{
    const QByteArray base = ServerProcess::testConninfo();
    {
        lorenta::PgConnection admin(base + " dbname=postgres");
        admin.exec("drop database if exists " + name.toUtf8() + " with (force)");
        admin.exec("create database " + name.toUtf8());
    }
    const QByteArray conninfo = base + " dbname=" + name.toUtf8();
    QProcess migrate;
    migrate.setProcessChannelMode(QProcess::MergedChannels);
    migrate.start(QFINDTESTDATA("../../scripts/migrate.sh"), {QString::fromUtf8(conninfo), QStringLiteral("--local")});
    if (!migrate.waitForFinished(120000) || migrate.exitCode() != 0)
        throw std::runtime_error("migrate.sh failed: " + migrate.readAll().toStdString());
    return conninfo;
}

struct ClientTenant
{
    QString idUsaha;
    QString userId;
    QString email;
    QString password;

    // Creates the business and (unless withUser is false) its admin with a password.
    static ClientTenant create(lorenta::PgConnection &pg, bool withUser = true)
    {
        ClientTenant t;
        const QString n = QString::number(QRandomGenerator::global()->bounded(100000, 99999999));
        t.idUsaha = QStringLiteral("USH-CLT-TST-") + n;
        pg.exec("insert into public.usaha (id_usaha, nama_usaha, lokasi, kunci_admin_hash) "
                "values ($1, 'Warung Uji', 'Kota', $2)",
                {t.idUsaha.toUtf8(), QByteArray(kTestAdminSecretHash)});
        if (!withUser)
            return t;
        t.userId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        t.email = QStringLiteral("admin") + n + QStringLiteral("@contoh.test");
        t.password = QStringLiteral("rahasia-") + n;
        const QJsonObject meta{{QStringLiteral("nama"), QStringLiteral("Admin ") + n},
                               {QStringLiteral("role"), QStringLiteral("admin_usaha")},
                               {QStringLiteral("id_usaha"), t.idUsaha},
                               {QStringLiteral("kunci_admin"), QString::fromLatin1(kTestAdminSecret)}};
        pg.exec("insert into auth.users (id, aud, role, email, encrypted_password, email_confirmed_at, "
                "raw_app_meta_data, raw_user_meta_data) values ($1, 'authenticated', 'authenticated', $2, "
                "extensions.crypt($3, extensions.gen_salt('bf')), now(), "
                "'{\"provider\":\"email\",\"providers\":[\"email\"]}', $4::jsonb)",
                {t.userId.toUtf8(), t.email.toUtf8(), t.password.toUtf8(),
                 QJsonDocument(meta).toJson(QJsonDocument::Compact)});
        pg.exec("insert into auth.identities (provider_id, user_id, identity_data, provider) "
                "values ($1::text, $1::text::uuid, jsonb_build_object('sub', $1::text, 'email', $2::text), 'email')",
                {t.userId.toUtf8(), t.email.toUtf8()});
        return t;
    }

    // A user access token as the server signs them (ServerProcess's secret).
    QByteArray token() const
    {
        return ServerProcess::token(QJsonObject{{QStringLiteral("sub"), userId},
                                                {QStringLiteral("role"), QStringLiteral("authenticated")},
                                                {QStringLiteral("aud"), QStringLiteral("authenticated")},
                                                {QStringLiteral("email"), email}});
    }

    // One activity row of this business; returns its id.
    qint64 addLog(lorenta::PgConnection &pg, const QString &aktivitas, const QString &waktu) const
    {
        const lorenta::PgResult r = pg.exec(
            "insert into public.log_aktivitas (user_id, nama, role, id_usaha, aktivitas, halaman, detail, waktu) "
            "values (nullif($1, '')::uuid, 'Uji', 'admin_usaha', $2, $3, 'Tes', '', $4::timestamp) returning id",
            {userId.toUtf8(), idUsaha.toUtf8(), aktivitas.toUtf8(), waktu.toUtf8()});
        return r.value(0, 0).toLongLong();
    }
};
