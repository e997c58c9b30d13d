/*
 * Writes the activity log. addLog reads the signed-in user's profile, builds the row with logRow,
 * adds a fresh id_log and inserts it. Every failure becomes one console warning, passed through
 * redactSecrets. logRow and redactSecrets are plain functions that need no LogService. The service
 * keeps only a pointer to the Backend it was given.
 */
#include "service/log_service.h"

#include "format.h"

#include <QDebug>
#include <QJsonValue>
#include <QRegularExpression>
#include <QUuid>

#include "backend/backend.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

LogService::LogService(Backend &client) : _client(&client) {}

namespace {
// Null, missing or empty-string values become "-". Any other value, numbers and false included, is
// kept as it is.
QJsonValue orDash(const QJsonValue &v)
{
    if (v.isNull() || v.isUndefined())
        return u"-"_s;
    if (v.isString() && v.toString().isEmpty())
        return u"-"_s;
    return v;
}
} // namespace

QJsonObject logRow(const QString &userId, const QJsonObject &profile, const QString &aktivitas,
                   const QString &detail, const QString &halaman, const QString &waktu)
{
    QJsonObject row;
    row.insert(u"user_id"_s, userId);
    row.insert(u"nama"_s, orDash(profile.value(u"nama"_s)));
    row.insert(u"role"_s, orDash(profile.value(u"role"_s)));
    const QJsonValue id = profile.value(u"id_usaha"_s);
    // A missing id_usaha is written as an explicit null, while a stored value or null passes
    // through. Unlike nama and role, it never becomes "-".
    row.insert(u"id_usaha"_s, id.isUndefined() ? QJsonValue(QJsonValue::Null) : id);
    row.insert(u"aktivitas"_s, aktivitas);
    row.insert(u"halaman"_s, halaman);
    row.insert(u"detail"_s, detail);
    row.insert(u"waktu"_s, waktu);
    return row;
}

QString redactSecrets(QString text)
{
    static const QRegularExpression jwt(uR"([A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{8,})"_s);
    static const QRegularExpression bearer(uR"((Bearer\s+)\S+)"_s, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression fields(
        uR"re(("?(?:password|access_token|refresh_token|apikey|token)"?\s*[:=]\s*)("[^"]*"|[^\s,&}]+))re"_s,
        QRegularExpression::CaseInsensitiveOption);
    // Order matters. bearer masks the token after "Bearer " and keeps the prefix. fields then
    // masks the value of password-like keys, whether quoted or running up to a space, comma,
    // ampersand or brace, so access_token=abc123 becomes access_token=***. jwt last masks any
    // three dot-joined runs of at least 8 URL-safe characters still left.
    text.replace(bearer, u"\\1***"_s);
    text.replace(fields, u"\\1***"_s);
    text.replace(jwt, u"***"_s);
    return text;
}

QCoro::Task<> LogService::addLog(QString aktivitas, QString detail, QString halaman)
{
    // The owner (often a page) may be gone by the time an answer comes: nothing after the first
    // wait reads a member.
    Backend *const client = _client;
    try {
        // A missing user or profile is thrown into the catch below, so it ends as the same single
        // warning as a failed query or insert.
        const auto user = client->auth().currentUser();
        if (!user)
            throw std::runtime_error("User belum login");
        const auto profile =
            co_await client->from(u"profiles"_s).select(u"nama, role, id_usaha"_s).eq(u"id"_s, user->id).maybeSingle();
        if (!profile)
            throw std::runtime_error("Data profil tidak ditemukan");
        const QString waktu = isoLocalDateTime();
        // Under an identity of its own: sent twice (its answer lost), it is one row.
        QJsonObject row = logRow(user->id, *profile, aktivitas, detail, halaman, waktu);
        row.insert(u"id_log"_s, QUuid::createUuid().toString(QUuid::WithoutBraces));
        co_await client->from(u"log_aktivitas"_s).insert(row).execute();
    } catch (const std::exception &e) {
        qWarning().noquote() << u"❌ Gagal menambahkan log: "_s + redactSecrets(QString::fromUtf8(e.what()));
    } catch (...) {
        qWarning().noquote() << u"❌ Gagal menambahkan log: kesalahan tak dikenal"_s;
    }
    co_return;
}
