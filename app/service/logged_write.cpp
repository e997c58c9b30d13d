#include "service/logged_write.h"

#include "service/log_service.h"

#include <QJsonArray>

QCoro::Task<WriteResult> writeLogged(Backend &db, QueryBuilder write, QString aktivitas, QString detail,
                                     QString halaman, QPointer<QObject> owner)
{
    const bool guarded = !owner.isNull();
    WriteResult result;
    try {
        const QJsonArray touched = co_await write.select(QStringLiteral("id")).execute();
        result.changed = !touched.isEmpty();
        if (result.changed && (!guarded || owner)) {
            LogService log(db);
            co_await log.addLog(aktivitas, detail, halaman);
        }
    } catch (const std::exception &e) {
        result.error = QString::fromUtf8(e.what());
    }
    co_return result;
}
