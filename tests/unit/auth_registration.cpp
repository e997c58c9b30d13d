// Claiming a business ID when another registration may take the same one, the admin's registration
// secret, and telling an already registered address from a new account.

#include "service/auth_registration.h"

#include "await_task.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

// Tests how claimUsahaId retries on a taken ID, the admin secret's hash and generator, and
// isAlreadyRegistered on both an answer and an error.
class TestAuthRegistration : public QObject
{
    Q_OBJECT

private slots:
    void claimRetriesOnTakenId_data();
    void claimRetriesOnTakenId();
    void otherInsertErrorsNotRetried();
    void adminSecretHash_data();
    void adminSecretHash();
    void adminSecretsAreFreshHex();
    void alreadyRegistered_data();
    void alreadyRegistered();
    void alreadyRegisteredError();
};

void TestAuthRegistration::claimRetriesOnTakenId_data()
{
    // generations is how many IDs should be generated, which also equals the number of inserts
    // tried.
    QTest::addColumn<int>("takenBefore");   // inserts refused with a unique violation first
    QTest::addColumn<int>("attempts");
    QTest::addColumn<bool>("claimed");
    QTest::addColumn<int>("generations");

    QTest::newRow("free at once") << 0 << 5 << true << 1;
    // After two refusals the third generated ID, ending 003, is claimed after three generations.
    QTest::newRow("taken twice") << 2 << 5 << true << 3;
    QTest::newRow("free at the last attempt") << 4 << 5 << true << 5;
    // Nine refusals against five attempts: all five fail, and the last 23505 error reaches the
    // caller.
    QTest::newRow("taken every time") << 9 << 5 << false << 5;
}

void TestAuthRegistration::claimRetriesOnTakenId()
{
    QFETCH(int, takenBefore);
    QFETCH(int, attempts);
    QFETCH(bool, claimed);
    QFETCH(int, generations);

    int generated = 0;
    QStringList inserted;
    // IDs are numbered from 1 and zero-padded to three digits, e.g. the third is USH-ABC-DEF-003,
    // so the claimed ID shows which attempt succeeded.
    auto generate = [&]() -> QCoro::Task<QString> {
        co_return u"USH-ABC-DEF-%1"_s.arg(++generated, 3, 10, QChar(u'0'));
    };
    auto insert = [&](const QString &id) -> QCoro::Task<> {
        // Refused inserts are recorded too, so inserted.size() counts every insert tried. The
        // first takenBefore inserts throw SQLSTATE 23505, a unique violation.
        if (inserted.size() < takenBefore) {
            inserted.append(u"refused "_s + id);
            throw PostgrestException(u"duplicate key value violates unique constraint \"usaha_pkey\""_s,
                                     u"23505"_s, {}, {}, 409);
        }
        inserted.append(id);
        co_return;
    };

    if (claimed) {
        const QString id = awaitTask(claimUsahaId(generate, insert, attempts));
        QCOMPARE(id, u"USH-ABC-DEF-%1"_s.arg(generations, 3, 10, QChar(u'0')));
        QCOMPARE(inserted.last(), id);
    } else {
        try {
            awaitTask(claimUsahaId(generate, insert, attempts));
            QFAIL("a taken ID was reported as claimed");
        } catch (const PostgrestException &e) {
            // When the attempts run out, the last insert's exception reaches the caller with its
            // code unchanged.
            QCOMPARE(e.code, u"23505"_s);
        }
    }
    // Each insert gets a freshly generated ID; no ID is tried twice.
    QCOMPARE(generated, generations);
    QCOMPARE(inserted.size(), generations);
}

void TestAuthRegistration::otherInsertErrorsNotRetried()
{
    int generated = 0;
    auto generate = [&]() -> QCoro::Task<QString> {
        ++generated;
        co_return u"USH-ABC-DEF-001"_s;
    };
    auto insert = [](const QString &) -> QCoro::Task<> {
        // 42501 is a row-level security refusal, not a duplicate, so it must not lead to another
        // generated ID.
        throw PostgrestException(u"new row violates row-level security policy"_s, u"42501"_s, {}, {}, 403);
        co_return;
    };
    // No attempts count is given, so the default limit applies, yet generate must run exactly
    // once.
    QVERIFY_THROWS_EXCEPTION(PostgrestException, awaitTask(claimUsahaId(generate, insert)));
    QCOMPARE(generated, 1);
}

void TestAuthRegistration::adminSecretHash_data()
{
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("hash");   // what the backend computes: encode(sha256(convert_to(s, 'UTF8')), 'hex')

    QTest::newRow("ascii") << u"abc"_s << u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"_s;
    // The secret holds a non-ASCII character, so the expected hash matches only if the text is
    // hashed as UTF-8, as the backend's convert_to does.
    QTest::newRow("hashed as UTF-8") << u"kunci-\u00e9"_s
                                     << u"4c13d1e05bb2cae9a23e795e8093b279480f1cd8f3aa401bfc4e62eb82d0f653"_s;
}

void TestAuthRegistration::adminSecretHash()
{
    QFETCH(QString, secret);
    QFETCH(QString, hash);
    QCOMPARE(::adminSecretHash(secret), hash);
}

void TestAuthRegistration::adminSecretsAreFreshHex()
{
    // anchoredPattern demands that the whole string be exactly 64 lowercase hex digits, nothing
    // before or after.
    static const QRegularExpression hex(QRegularExpression::anchoredPattern(u"[0-9a-f]{64}"_s));
    const QString a = newAdminSecret();
    const QString b = newAdminSecret();
    QVERIFY2(hex.match(a).hasMatch(), qPrintable(a));
    // Two successive calls must not give the same secret.
    QVERIFY(a != b);
}

void TestAuthRegistration::alreadyRegistered_data()
{
    QTest::addColumn<QJsonObject>("userJson");   // empty: the answer carries no user
    QTest::addColumn<bool>("expected");

    QTest::newRow("new account") << QJsonObject{{u"id"_s, u"u1"_s},
                                                {u"identities"_s, QJsonArray{QJsonObject{{u"provider"_s, u"email"_s}}}}}
                                 << false;
    // A user whose identities array is present but empty counts as already registered; a missing
    // identities field or a missing user does not.
    QTest::newRow("obfuscated existing user")
        << QJsonObject{{u"id"_s, u"u2"_s}, {u"identities"_s, QJsonArray{}}} << true;
    QTest::newRow("no identities field") << QJsonObject{{u"id"_s, u"u3"_s}} << false;
    QTest::newRow("no user") << QJsonObject{} << false;
}

void TestAuthRegistration::alreadyRegistered()
{
    QFETCH(QJsonObject, userJson);
    QFETCH(bool, expected);
    AuthResponse answer;
    // With an empty row the answer keeps its default, with no user set.
    if (!userJson.isEmpty())
        answer.user = User::fromJson(userJson);
    QCOMPARE(isAlreadyRegistered(answer), expected);
}

void TestAuthRegistration::alreadyRegisteredError()
{
    // Both errors share status 422, so the status alone does not decide; only the
    // user_already_exists error counts.
    QVERIFY(isAlreadyRegistered(AuthException(u"User already registered"_s, 422, u"user_already_exists"_s)));
    QVERIFY(!isAlreadyRegistered(AuthException(u"Password should be at least 6 characters."_s, 422,
                                               u"weak_password"_s)));
}

QTEST_MAIN(TestAuthRegistration)
#include "auth_registration.moc"
