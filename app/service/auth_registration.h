#pragma once

// Backend steps of a registration that the sign-in page and its tests share.

#include "backend/backend.h"

#include <QCoroTask>

#include <functional>

// Reads the ID of every business and returns the next free business ID for this name and location.
// The arguments are read before the first suspension only.
QCoro::Task<QString> generateUsahaId(Backend &db, const QString &namaUsaha, const QString &lokasi);

// Generates a business ID and inserts its row. Two registrations at once can compute the same ID;
// the later insert then violates the unique key and the ID is generated again, up to `attempts`
// times in all, before the violation is passed on.
QCoro::Task<QString> claimUsahaId(std::function<QCoro::Task<QString>()> generate,
                                  std::function<QCoro::Task<>(const QString &id)> insert, int attempts = 5);

bool isUniqueViolation(const PostgrestException &e);

// The secret of an admin's registration: the business row stores its hash ("kunci_admin_hash"), the
// sign-up metadata carries it ("kunci_admin"), and the backend makes only that sign-up the business's
// admin. 256 random bits from the system's generator, as hex; the hash is SHA-256 of its UTF-8, as hex.
QString newAdminSecret();
QString adminSecretHash(const QString &secret);

// The sign-up answer of an address that already has an account: 422 user_already_exists, or (with
// e-mail confirmation on) a user without identities.
bool isAlreadyRegistered(const AuthException &e);
bool isAlreadyRegistered(const AuthResponse &answer);
