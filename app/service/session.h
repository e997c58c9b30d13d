#pragma once
// The signed-in session's steps that several pages share: the business of the user's profile and
// the sign-out with its log row. Failures are written to the console, never thrown: the caller
// always gets an answer and may go on.

#include "backend/backend.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// The "id_usaha" of the signed-in user's profile; nullopt when nobody is signed in, the profile
// holds none or cannot be read.
QCoro::Task<std::optional<QString>> profileBusinessId(Backend &db);

// The "Logout" log row when the profile can be read, then the sign-out (also when the server
// cannot be reached: the local session goes either way).
QCoro::Task<> signOutLogged(Backend &db);

// Calls whoami and writes its answer (or failure) to the console; nothing else reads it.
QCoro::Task<> logWhoami(Backend &db);
