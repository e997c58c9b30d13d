#pragma once
// A signed-in backend client for the benchmark tools, with the session kept in memory.

#include "backend/backend.h"
#include "bench_util.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace bench {


inline std::unique_ptr<Backend> signedInClient(const QStringList &args)
{
    BackendOptions options;
    options.url = strArg(args, QStringLiteral("--url"));
    options.anonKey = strArg(args, QStringLiteral("--anon"));
    options.secretStore = std::make_shared<MemoryStore>();
    options.restoreSession = false;
    auto client = std::make_unique<Backend>(options);
    QCoro::waitFor(client->auth().signInWithPassword(strArg(args, QStringLiteral("--email")),
                                                      strArg(args, QStringLiteral("--password"))));
    return client;
}

} // namespace bench
