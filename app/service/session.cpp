/*
 * Shared session steps for pages. profileBusinessId and signOutLogged both read the signed-in
 * user's profiles row: the first for its business ID, the second for the name and role in the
 * Logout log row before signing out. logWhoami calls the whoami function and prints its answer.
 * Each catches std::exception and writes a console line, so callers get nullopt or a finished task
 * instead of an exception.
 */
#include "service/session.h"

#include "service/log_service.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace {

// Null or missing give "null". A string is kept, and any other value goes through its variant.
QString textOrNull(const QJsonValue &v)
{
    if (v.isNull() || v.isUndefined())
        return u"null"_s;
    return v.isString() ? v.toString() : v.toVariant().toString();
}

} // namespace

QCoro::Task<std::optional<QString>> profileBusinessId(Backend &db)
{
    const auto user = db.auth().currentUser();
    if (!user)
        co_return std::nullopt;
    try {
        const auto row = co_await db.from(u"profiles"_s).select(u"id_usaha"_s).eq(u"id"_s, user->id).maybeSingle();
        // A missing row, or a null or missing id_usaha, falls through to nullopt. A numeric ID
        // comes back as its text.
        if (row && !row->value(u"id_usaha"_s).isNull() && !row->value(u"id_usaha"_s).isUndefined())
            co_return row->value(u"id_usaha"_s).toVariant().toString();
    } catch (const std::exception &e) {
        qWarning().noquote() << u"Gagal membaca profil: "_s + QString::fromUtf8(e.what());
    }
    co_return std::nullopt;
}

QCoro::Task<> signOutLogged(Backend &db)
{
    if (const auto user = db.auth().currentUser()) {
        try {
            const auto row = co_await db.from(u"profiles"_s).select(u"nama, role"_s).eq(u"id"_s, user->id).maybeSingle();
            // addLog reads the current user, so the log row is written before signOut. Without a
            // profile row nothing is logged.
            if (row) {
                LogService log(db);
                co_await log.addLog(u"Logout"_s,
                                    u"User "_s + textOrNull(row->value(u"nama"_s)) + u" ("_s
                                        + textOrNull(row->value(u"role"_s)) + u") melakukan logout"_s,
                                    u"Auth"_s);
            }
        } catch (const std::exception &e) {
            qWarning().noquote() << u"Gagal membaca profil sebelum keluar: "_s + QString::fromUtf8(e.what());
        }
    }
    try {
        // Attempted even when the profile read above failed.
        co_await db.auth().signOut();
    } catch (const std::exception &e) {
        qWarning().noquote() << u"Gagal keluar di server: "_s + QString::fromUtf8(e.what());
    }
}

QCoro::Task<> logWhoami(Backend &db)
{
    try {
        const QJsonValue answer = co_await db.rpc(u"whoami"_s);
        qDebug().noquote() << u"whoami: "_s
                                  + QString::fromUtf8(QJsonDocument::fromVariant(answer.toVariant()).toJson(QJsonDocument::Compact));
    } catch (const std::exception &e) {
        qDebug().noquote() << u"whoami gagal: "_s + QString::fromUtf8(e.what());
    }
}
