#pragma once

#include "realtime/change_filter.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One postgres_changes binding of a joined channel.
struct ChangeBinding
{
    qint64 id = 0;            // what the join reply and each change message name it by
    QString event;            // "*", "INSERT", "UPDATE" or "DELETE"
    QString schema;
    QString table;            // empty: every table of the schema
    std::optional<ChangeFilter> filter;
};

// A joined channel as the change feed sees it: whose changes it may see, and which.
struct Subscription
{
    quint64 session = 0;
    QString topic;
    QString role;             // from the verified JWT
    QByteArray claims;        // the JWT's claims as JSON text, for request.jwt.claims
    QList<ChangeBinding> bindings;
    quint64 serial = 0;       // which join of the topic this is, set by the change feed
};

// The integer id the join reply gives a binding: a stable hash of its parameters, so the same
// binding gets the same id on every join, as the hosted service does.
qint64 changeBindingId(const QJsonObject &params);

// Parses one entry of config.postgres_changes; the error names what is wrong.
std::optional<ChangeBinding> parseChangeBinding(const QJsonObject &params, QString *error);
