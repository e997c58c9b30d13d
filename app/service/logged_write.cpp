/*
 * Runs writes and logs them only when they changed data. The single-write writeLogged wraps its
 * write in a list and forwards it. The list form runs each write with select("id") so the touched
 * rows come back, and stops at the first exception, which fills WriteResult's error and code.
 * writeLoggedCall does the same with an RPC that answers a count. The log row follows only when
 * changed is set.
 */
#include "service/logged_write.h"

#include "service/log_service.h"

#include <QJsonArray>

QCoro::Task<WriteResult> writeLogged(Backend &db, QueryBuilder write, QString aktivitas, QString detail,
                                     QString halaman, QPointer<QObject> owner)
{
    return writeLogged(db, QList<QueryBuilder>{std::move(write)}, std::move(aktivitas), std::move(detail),
                       std::move(halaman), std::move(owner));
}

QCoro::Task<WriteResult> writeLogged(Backend &db, QList<QueryBuilder> writes, QString aktivitas, QString detail,
                                     QString halaman, QPointer<QObject> owner)
{
    // guarded records whether an owner was given at all. A null QPointer passed in means no check,
    // while an owner that was set and later destroyed skips the log.
    const bool guarded = !owner.isNull();
    WriteResult result;
    try {
        for (QueryBuilder &write : writes) {
            const QJsonArray touched = co_await write.select(QStringLiteral("id")).execute();
            // Once any write touched a row, changed stays true, so a failure in a later part still
            // logs the change.
            result.changed = result.changed || !touched.isEmpty();
        }
    } catch (const PostgrestException &e) {
        result.error = e.message;
        result.code = e.code;
    } catch (const std::exception &e) {
        result.error = QString::fromUtf8(e.what());
    }
    if (result.changed && (!guarded || owner)) {
        LogService log(db);
        co_await log.addLog(aktivitas, detail, halaman);   // never throws
    }
    co_return result;
}

QCoro::Task<WriteResult> writeLoggedCall(Backend &db, QString fn, QJsonObject args, QString aktivitas, QString detail,
                                         QString halaman)
{
    WriteResult result;
    try {
        const QJsonValue touched = co_await db.rpc(fn, args);
        // An answer that is missing or not an integer gives 0, so it counts as unchanged.
        result.changed = touched.toInteger() > 0;
    } catch (const PostgrestException &e) {
        result.error = e.message;
        result.code = e.code;
    } catch (const std::exception &e) {
        result.error = QString::fromUtf8(e.what());
    }
    if (result.changed) {
        LogService log(db);
        co_await log.addLog(aktivitas, detail, halaman);   // never throws
    }
    co_return result;
}
