#include "service/simpan_stok.h"

#include "format.h"
#include "preferences.h"

#include <QUuid>

#include <exception>

using namespace Qt::StringLiterals;

namespace simpan_stok {

namespace {

// The recorded answer of the save, or nullopt when it was not applied (the backend then closes its ID).
QCoro::Task<std::optional<QJsonObject>> status(Backend &db, QString jenis, QString idUsaha, QDate tanggal,
                                               QString id)
{
    QJsonObject args;
    args.insert(u"p_id_usaha"_s, idUsaha);
    args.insert(u"p_jenis"_s, jenis);
    args.insert(u"p_tanggal"_s, isoDate(tanggal));
    args.insert(u"p_id_simpan"_s, id);
    const QJsonValue answer = co_await db.rpc(u"status_simpan_stok"_s, args);
    if (!answer.isObject())
        co_return std::nullopt;
    co_return answer.toObject();
}

} // namespace

QCoro::Task<std::optional<Settled>> settle(Backend &db, QString jenis, QString idUsaha, QDate tanggal)
{
    const QString key = stok_simpan::pendingKey(jenis, idUsaha, tanggal);
    const std::optional<QString> text = Preferences().getString(key);
    const std::optional<stok_simpan::Pending> pending =
        text ? stok_simpan::decodePending(text->toUtf8()) : std::nullopt;
    if (!pending) {
        if (text)
            Preferences().remove(key);   // not a save: nothing is known to be pending
        co_return std::nullopt;
    }
    std::optional<QJsonObject> answer = co_await status(db, jenis, idUsaha, tanggal, pending->id);
    Preferences().remove(key);
    co_return Settled{*pending, std::move(answer)};
}

QCoro::Task<QJsonObject> send(Backend &db, QString jenis, QString fn, QJsonObject args, QString idUsaha,
                              QDate tanggal, QJsonArray rows)
{
    const QString key = stok_simpan::pendingKey(jenis, idUsaha, tanggal);
    const stok_simpan::Pending pending{QUuid::createUuid().toString(QUuid::WithoutBraces), std::move(rows)};
    {
        // Kept before sending: a lost answer, or the page closing meanwhile, leaves it to settle.
        Preferences prefs;
        prefs.setString(key, QString::fromUtf8(stok_simpan::encodePending(pending)));
        prefs.sync();
    }
    args.insert(u"p_id_simpan"_s, pending.id);

    std::exception_ptr failure;
    QJsonValue answer;
    try {
        answer = co_await db.rpc(fn, args);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        Preferences().remove(key);
        co_return answer.toObject();
    }
    // A time-out, a lost connection or a refusal on a resend says nothing of the first arrival.
    std::optional<QJsonObject> applied;
    bool asked = false;
    try {
        applied = co_await status(db, jenis, idUsaha, tanggal, pending.id);
        asked = true;
    } catch (...) {
    }
    if (!asked)
        std::rethrow_exception(failure);   // still kept: settled before the day's next save
    Preferences().remove(key);
    if (applied)
        co_return *applied;
    std::rethrow_exception(failure);
}

} // namespace simpan_stok
