/*
 * Builds a backend client that starts out signed in without asking any auth service. It writes a
 * JSON session into an in-memory secret store under a fixed key, then has the client restore its
 * session from that store. It waits for the restore and throws if no user came back, so a caller
 * never gets a signed-out client.
 */
#include "fake_session.h"

#include "await_task.h"
#include "backend/secret_store.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

using namespace Qt::StringLiterals;

std::unique_ptr<Backend> signedInFakeClient(const QString &url, const QString &userId)
{
    auto store = std::make_shared<MemoryStore>();
    BackendOptions o;
    o.url = url;
    o.anonKey = u"anon"_s;
    o.autoRefresh = false;
    o.persistSession = true;   // in memory: the store is
    o.storageKeyOverride = u"sb-fake-auth-token"_s;
    o.secretStore = store;
    o.restoreSession = true;
    // expires_at is one hour from now, which matches expires_in 3600, so the restored session is
    // not already out of date.
    const qint64 exp = QDateTime::currentSecsSinceEpoch() + 3600;
    const QJsonObject session{
        {u"access_token"_s, u"token"_s}, {u"token_type"_s, u"bearer"_s}, {u"expires_in"_s, 3600},
        {u"expires_at"_s, exp}, {u"refresh_token"_s, u"unused"_s},
        {u"user"_s, QJsonObject{{u"id"_s, userId}, {u"email"_s, u"admin@contoh.test"_s}, {u"aud"_s, u"authenticated"_s},
                                {u"role"_s, u"authenticated"_s}, {u"user_metadata"_s, QJsonObject{}}}}};
    awaitTask(store->write(o.storageKeyOverride, QString::fromUtf8(QJsonDocument(session).toJson())));
    auto db = std::make_unique<Backend>(o);
    awaitTask(db->auth().waitUntilRestored());
    if (!db->auth().currentUser())
        throw std::runtime_error("the saved sign-in state was not restored");
    return db;
}
