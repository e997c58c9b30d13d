#pragma once
// The one client of the backend service (REST at /rest/v1, auth at /auth/v1, realtime at
// /realtime/v1). Pages keep a reference to Backend::instance().

#include "backend/auth.h"
#include "backend/connection.h"
#include "backend/errors.h"
#include "backend/query_builder.h"
#include "backend/realtime.h"
#include "backend/secret_store.h"
#include "backend/table_stream.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class Backend final : public BackendConnection
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Backend)
public:
    explicit Backend(BackendOptions, QObject *parent = nullptr);
    ~Backend() override;

    static Backend &initialize(BackendOptions);   // process-wide; a second call changes nothing
    static Backend &instance();                   // after initialize()

    QueryBuilder from(const QString &table);
    // No timeout: the client's requestLimit.
    QCoro::Task<QJsonValue> rpc(const QString &fn, const QJsonObject &args = {},
                                std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    Auth &auth() { return *_auth; }
    RealtimeChannel *channel(const QString &name);   // owned by the client
    QCoro::Task<> removeChannel(RealtimeChannel *);
    std::unique_ptr<TableStream> stream(const QString &table, QStringList primaryKey);

protected:
    QString accessToken() const override;

private:
    Auth *_auth = nullptr;                 // child
    int _streams = 0;
};
