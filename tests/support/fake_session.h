#pragma once
// A backend client on a scripted REST service (FakeRest) with a signed-in user, restored from a
// saved sign-in state so that no auth service is asked.

#include "backend/backend.h"

#include <QString>

#include <memory>

inline constexpr auto kFakeUserId = "6f1c2a40-0000-4000-8000-000000000001";

std::unique_ptr<Backend> signedInFakeClient(const QString &url, const QString &userId = QString::fromLatin1(kFakeUserId));
