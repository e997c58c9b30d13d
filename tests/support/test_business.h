#pragma once
// The business an integration test works in on the local test server: a new business with its
// admin, signed up as the registration does and signed in on app_session::backend(); staff members
// of it when asked; its rows seeded from a table of values.
//
//     void initTestCase() { LORENTA_NEED_TEST_SERVER(); }
//     void init() { LORENTA_SIGN_UP(_biz, TestBusiness::create(u"Warung Uji"_s, u"Ancol"_s)); }

#include "app_session.h"
#include "shell/lorenta_app.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct TestStaff
{
    QString nama;
    QString email;     // signs in with the admin's password
    QString userId;
};

class TestBusiness final
{
public:
    // Throws app_session::NoAuthService when the server answers no auth requests.
    static TestBusiness create(const QString &namaUsaha, const QString &lokasi,
                               const QString &nama = QStringLiteral("Admin Uji"));

    // A staff member of the business, signed up as the registration does; the admin is signed in
    // again afterwards.
    TestStaff addStaff(const QString &nama, const QString &email = {}) const;
    // Signs email in on app_session::backend() with the business's password.
    void signIn(const QString &email) const;

    // Inserts one row of table per entry of rows, as superuser: the values in the order of columns,
    // each read as the column's own type; std::nullopt stands for NULL. Every row gets the
    // business's id_usaha unless columns name it.
    void seed(const QString &table, const QStringList &columns,
              const QList<QList<std::optional<QString>>> &rows) const;

    // Another business, without users: its `usaha` row only ("Warung Lain", "Kota"). Its ID.
    static QString bareUsaha();

    app_session::Admin admin;
};

// The application in a shown window of that size, on the test server's client.
std::unique_ptr<LorentaApp> shownApp(QSize size = QSize(1100, 800));

// In initTestCase(): skips the whole test without the local server.
#define LORENTA_NEED_TEST_SERVER()                                                                                      \
    do {                                                                                                               \
        if (!app_session::available())                                                                                 \
            QSKIP("needs the local server (scripts/test.sh)");                                                         \
        app_session::backend();                                                                                        \
    } while (false)

// target = make (a TestBusiness::create call), skipping the test function while the server has no
// auth service.
#define LORENTA_SIGN_UP(target, make)                                                                                  \
    do {                                                                                                               \
        try {                                                                                                          \
            target = make;                                                                                             \
        } catch (const app_session::NoAuthService &) {                                                                 \
            QSKIP("the local server answers no auth requests yet");                                                    \
        }                                                                                                              \
    } while (false)
