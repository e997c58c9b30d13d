/*
 * Registration helpers around the backend. generateUsahaId reads every stored business ID and
 * passes them, with codes built from the name and location, to usaha_id::nextId. claimUsahaId
 * loops over a caller's generate and insert pair, so two registrations racing for one ID end with
 * one of them retrying. It knows nothing of the table. The other functions make and hash the admin
 * secret, and recognise the two sign-up answers of an address that is already taken.
 */
#include "service/auth_registration.h"

#include "model/usaha_id.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QRandomGenerator>

#include <array>

using namespace Qt::StringLiterals;

namespace {

// g++ 12 mishandles braced initializer lists inside coroutine bodies (the backing array is freed
// twice), so coroutines here build such values through plain functions.
QueryBuilder allUsahaIds(Backend &db)
{
    return db.from(u"usaha"_s).select(u"id_usaha"_s).primaryKey({u"id_usaha"_s});
}

} // namespace

QCoro::Task<QString> generateUsahaId(Backend &db, const QString &namaUsaha, const QString &lokasi)
{
    // Both codes are taken before the first co_await, so the caller's name and location references
    // need not outlive the wait.
    const QString nameCode = usaha_id::nameCode3(namaUsaha);
    const QString locCode = usaha_id::locCode3(lokasi);
    const QJsonArray rows = co_await allUsahaIds(db).execute();
    QStringList stored;
    stored.reserve(rows.size());
    for (const QJsonValue &row : rows) {
        const QJsonValue id = row.toObject().value(u"id_usaha"_s);
        // Every ID becomes text for nextId: a string stays as is, a null becomes "null", and a
        // number goes through its variant (12 gives "12").
        stored.append(id.isString() ? id.toString() : id.isNull() ? u"null"_s : id.toVariant().toString());
    }
    co_return usaha_id::nextId(nameCode, locCode, stored);
}

QCoro::Task<QString> claimUsahaId(std::function<QCoro::Task<QString>()> generate,
                                  std::function<QCoro::Task<>(const QString &id)> insert, int attempts)
{
    // The loop ends only by returning the inserted ID or by rethrowing. With attempts 5, the fifth
    // unique violation is rethrown; with attempts 1 or less, the first one is. Any other exception
    // from insert is rethrown at once, and one from generate is not caught.
    for (int attempt = 1;; ++attempt) {
        const QString id = co_await generate();
        try {
            co_await insert(id);
            co_return id;
        } catch (const PostgrestException &e) {
            if (!isUniqueViolation(e) || attempt >= attempts)
                throw;
        }
    }
}

bool isUniqueViolation(const PostgrestException &e)
{
    return e.code == u"23505"_s;
}

QString newAdminSecret()
{
    // Eight 32-bit words make the 256 bits, and their 32 bytes become 64 hex characters.
    std::array<quint32, 8> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words.data()), sizeof(words)).toHex());
}

QString adminSecretHash(const QString &secret)
{
    return QString::fromLatin1(QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool isAlreadyRegistered(const AuthException &e)
{
    return e.code == u"user_already_exists"_s || e.code == u"email_exists"_s;
}

bool isAlreadyRegistered(const AuthResponse &answer)
{
    if (!answer.user)
        return false;
    const QJsonValue identities = answer.user->raw.value(u"identities"_s);
    // Only an identities array that is present and empty marks a taken address. A user without
    // that key, or with at least one identity, counts as new.
    return identities.isArray() && identities.toArray().isEmpty();
}
