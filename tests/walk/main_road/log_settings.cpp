// 7. The activity log lists what the walk did, and a row from another client arrives live;
// 8. feedback reaches the web hook, the settings copy the business ID, and the admin signs out.

#include "road.h"

#include "app_clock.h"
#include "app_session.h"
#include "backend/backend.h"
#include "dashboard/dashboard_usaha.h"
#include "fake_rest.h"
#include "feedbackPage.h"
#include "format.h"
#include "log_page.h"
#include "log_page_list.h"
#include "pages/auth_page.h"
#include "pages/settings_page.h"
#include "shell/lorenta_app.h"
#include "widget/drawer_parts.h"
#include "widget/side_drawer.h"

#include <QClipboard>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

using namespace Qt::StringLiterals;
using walk::findShown;
using walk::screenShows;

namespace {

QStringList shownActivities(LogPage *page)
{
    QStringList out;
    for (const log_tile::Tile &t : page->list()->cards()->tiles())
        out << t.aktivitas;
    return out;
}

} // namespace

// "Log Aktivitas" from the dashboard's drawer: newest first, the rows of the steps so far; a row
// another client writes meanwhile comes in on top without a reload.
void WalkMainRoad::activityLog()
{
    // The dashboard's drawer stays open over the log (to be there on the way back); a tap beside
    // it closes it, as a person would to read the log.
    chooseInDrawer(u"Log Aktivitas"_s, true);
    WALK_GO_ON();
    WALK_WAIT(shownPage<LogPage>(), u"the activity log did not open from the drawer"_s);
    if (DrawerHeader *header = findShown<DrawerHeader>(u"drawerHeader"_s)) {
        shotNow();
        SideDrawer *side = SideDrawer::of(header);
        WALK_CHECK(side, u"the open drawer has no side drawer"_s);
        QTest::mouseClick(side, Qt::LeftButton, {}, QPoint(side->width() - 40, side->height() / 2));
        WALK_WAIT(!findShown<DrawerHeader>(u"drawerHeader"_s), u"a tap beside the drawer did not close it"_s);
    }
    auto *page = shownPage<LogPage>();
    QStringList expected = _logged;
    std::reverse(expected.begin(), expected.end());
    WALK_WAIT(!page->loading() && page->streaming() && shownActivities(page) == expected,
              u"the log lists %1, not %2"_s.arg(shownActivities(page).join(u", "_s), expected.join(u", "_s)));
    WALK_CHECK(screenShows(u"Log Aktivitas"_s), u"the page is not titled \"Log Aktivitas\""_s);

    const QString aktivitas = u"Stok opname "_s + _stamp;
    tickClock();   // the other client writes after the rows above, on the same clock
    app_session::exec(u"insert into public.log_aktivitas (nama, role, id_usaha, aktivitas, halaman, detail, waktu)"
                      u" values ('Kasir Lain', 'staff', $1, $2, 'Gudang', 'dari perangkat lain', $3)"_s,
                      {_idUsaha, aktivitas, isoLocalDateTime(app_clock::now())});
    WALK_WAIT(shownActivities(page).value(0) == aktivitas && shownActivities(page).size() == expected.size() + 1,
              u"the other client's row did not arrive; the log lists %1"_s.arg(shownActivities(page).join(u", "_s)));
    WALK_CHECK(shownActivities(page).mid(1) == expected, u"the earlier rows changed: %1"_s.arg(shownActivities(page).join(u", "_s)));
}

// "Kirim Feedback": the form sent; the web hook's receiver gets the row as its "payload".
void WalkMainRoad::feedback()
{
    goBack();
    WALK_GO_ON();
    WALK_WAIT(shownPage<Dashboardusaha>(), u"back from the log did not return to the dashboard"_s);
    chooseInDrawer(u"Kirim Feedback"_s);
    WALK_GO_ON();
    WALK_WAIT(shownPage<FeedbackPage>(), u"the feedback page did not open from the drawer"_s);
    auto *page = shownPage<FeedbackPage>();
    const QString subject = u"Laporan stok "_s + _stamp;
    const QString message = u"Mohon tambah kolom catatan di laporan stok & harga rata-rata."_s;
    WALK_FIND(subjectField, QLineEdit, u"subject"_s);
    typeInto(subjectField, subject);
    WALK_FIND(messageField, QPlainTextEdit, u"message"_s);
    QTest::mouseClick(messageField->viewport(), Qt::LeftButton);
    QTest::keyClicks(messageField, message);
    QList<QPushButton *> chips;
    for (QPushButton *b : page->findChildren<QPushButton *>(u"chip"_s))
        chips << b;
    WALK_CHECK(chips.size() >= 2, u"the form offers %1 categories"_s.arg(chips.size()));
    const QString kategori = chips[1]->text();
    clickButton(chips[1]);
    QToolButton *star = nullptr;
    for (QToolButton *b : page->findChildren<QToolButton *>())
        if (b->toolTip() == u"4"_s)
            star = b;
    WALK_CHECK(star, u"the form has no fourth star"_s);
    clickButton(star);
    shotNow();

    const qsizetype before = _hook->requests().size();
    WALK_FIND(send, QPushButton, u"sendFeedback"_s);
    clickButton(send);
    WALK_WAIT(screenShows(u"Terima kasih! Feedback terkirim."_s), u"no message that the feedback was sent"_s);
    WALK_WAIT(shownPage<Dashboardusaha>(), u"the sent form did not return to the dashboard"_s);
    WALK_CHECK(_hook->requests().size() == before + 1, u"the web hook got %1 calls"_s.arg(_hook->requests().size() - before));

    const FakeRestRequest &call = _hook->requests().last();
    WALK_CHECK(call.method == "POST" && call.url.path() == u"/exec"_s,
               u"the web hook got %1 %2"_s.arg(QString::fromLatin1(call.method), call.url.toString()));
    WALK_CHECK(call.body.startsWith("payload="), u"the hook body is \"%1\""_s.arg(QString::fromUtf8(call.body)));
    QByteArray encoded = call.body.mid(qsizetype(sizeof("payload=") - 1));
    encoded.replace('+', ' ');   // a form's space
    const QJsonObject payload = QJsonDocument::fromJson(QByteArray::fromPercentEncoding(encoded)).object();
    const QList<std::pair<QString, QJsonValue>> wanted{{u"subject"_s, subject},         {u"message"_s, message},
                                                       {u"kategori"_s, kategori},       {u"rating"_s, 4},
                                                       {u"id_usaha"_s, _idUsaha},       {u"user_email"_s, _email}};
    for (const auto &[key, value] : wanted)
        WALK_CHECK(payload.value(key) == value, u"the hook's payload holds %1 = %2; it reads %3"_s.arg(
                                                    key, payload.value(key).toVariant().toString(),
                                                    QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact))));
}

// The gear in the drawer's header: the settings show the account and copy the business ID.
void WalkMainRoad::settings()
{
    WALK_FIND(menu, QToolButton, u"menuButton"_s);
    clickButton(menu);
    WALK_FIND(header, DrawerHeader, u"drawerHeader"_s);
    QToolButton *gear = nullptr;
    for (QToolButton *b : header->findChildren<QToolButton *>())
        if (b->toolTip() == u"Pengaturan"_s && b->isVisible())
            gear = b;
    WALK_CHECK(gear, u"the drawer's header has no \"Pengaturan\""_s);
    clickButton(gear);
    WALK_WAIT(shownPage<SettingsPage>(), u"\"Pengaturan\" did not open the settings"_s);
    WALK_FIND(cardId, QLabel, u"cardId"_s);
    WALK_WAIT(cardId->text() == _idUsaha, u"the settings show the business ID \"%1\", not \"%2\""_s.arg(cardId->text(), _idUsaha));
    WALK_WAIT(screenShows(_nama) && screenShows(_email), u"the settings do not show the admin's name and e-mail"_s);

    QApplication::clipboard()->clear();
    WALK_FIND(copy, QToolButton, u"copyId"_s);
    clickButton(copy);
    WALK_WAIT(screenShows(u"ID Usaha disalin"_s), u"no message that the ID was copied"_s);
    WALK_CHECK(QApplication::clipboard()->text() == _idUsaha,
               u"the clipboard holds \"%1\", not \"%2\""_s.arg(QApplication::clipboard()->text(), _idUsaha));
}

// "Keluar" on the settings page: signed out, on the sign-in page alone.
void WalkMainRoad::signOut()
{
    WALK_CHECK(shownPage<SettingsPage>(), u"the settings are not shown"_s);
    WALK_FIND(keluar, QPushButton, u"signOut"_s);
    clickButton(keluar);
    WALK_WAIT(shownPage<AuthPage>(), u"signing out did not lead to the sign-in page"_s);
    WALK_CHECK(_app->nav().depth() == 1, u"pages stayed below the sign-in page"_s);
    WALK_CHECK(!Backend::instance().auth().currentUser().has_value(), u"still signed in after signing out"_s);
    WALK_FIND(email, QLineEdit, u"loginEmail"_s);
}
