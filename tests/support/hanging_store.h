#pragma once
// A credential service that never answers (a keyring waiting on a prompt nobody sees). Emitting
// `never.timeout` by hand lets the abandoned calls answer late.

#include "backend/secret_store.h"

#include <QTimer>
#include <QCoro/QCoroSignal>

class HangingStore final : public SecretStore
{
public:
    QCoro::Task<std::optional<QString>> read(const QString &) override
    {
        ++calls;
        co_await qCoro(&never, &QTimer::timeout);
        co_return QStringLiteral("late");
    }
    QCoro::Task<bool> write(const QString &, const QString &) override
    {
        ++calls;
        co_await qCoro(&never, &QTimer::timeout);
        co_return true;
    }
    QCoro::Task<> remove(const QString &) override
    {
        ++calls;
        co_await qCoro(&never, &QTimer::timeout);
    }
    QTimer never;
    int calls = 0;
};
