/*
 * The staff member's dashboard page shows an app bar with the business and staff names, a period
 * filter, a PDF export of the member's own income, the income section and a chart. Loaders, the
 * auth subscription and the filter all write into the page's fields and then call _rebuild.
 * _rebuild refreshes every text at once and queues a single zero-delay read of income and chart,
 * however many calls come in one event-loop turn. A width change only restyles through _applyWidth
 * and reads nothing again. Asynchronous steps check a QPointer to the page before touching it, and
 * the income read also checks a generation counter.
 */
#include "dashboard/dashboard_staff.h"

#include "dashboard/dashboard_staff_chart.h"
#include "dashboard/dashboard_staff_drawer.h"
#include "dashboard/dashboard_staff_filter.h"
#include "dashboard/dashboard_staff_income.h"
#include "model/staff_income.h"
#include "model/period.h"
#include "model/staff_income_pdf.h"
#include "model/welcome.h"
#include "pdf/text_pdf.h"
#include "widget/app_background.h"
#include "widget/assets.h"
#include "widget/dialogs.h"
#include "widget/helper_card.h"
#include "widget/icons.h"
#include "widget/navigator.h"
#include "widget/pdf_share.h"
#include "widget/side_drawer.h"
#include "widget/style_helpers.h"
#include "widget/theme.h"
#include "widget/top_toast.h"
#include "app_clock.h"

#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr int kPhoneWidth = 600;
// These are the columns of the member's profile row that both the income section and the PDF
// export are built from.
const QString kIncomeColumns = u"id, nama, jabatan, pendapatan, hasil, total_hasil, total_mingguan, skor_mato, "
                               "nilai_per_mata, uang_servis, pinjaman, bon_makan, bon_gudang, pot_absen, absen, "
                               "updated_at"_s;

// Null or undefined gives no value. A non-string goes through QVariant to text, and a string of
// spaces becomes an empty value that is still present.
std::optional<QString> trimmedText(const QJsonValue &v)
{
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    return (v.isString() ? v.toString() : v.toVariant().toString()).trimmed();
}

QString what(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

DashboardStaff::DashboardStaff(Backend &db, QWidget *parent) : QWidget(parent), _db(db)
{
    _frame = buildDashboardFrame(this);
    _frame.appBar->setFixedHeight(100);
    _frame.menu->setIcon(appIcon(AppIcon::Menu, theme::ink(), 28));
    _frame.menu->setIconSize(QSize(28, 28));
    _frame.refresh->setIcon(appIcon(AppIcon::Refresh, theme::ink(), 22));
    _frame.refresh->setIconSize(QSize(22, 22));
    auto *who = new QVBoxLayout;
    who->setSpacing(0);
    _karyawan = new QLabel(u"KARYAWAN"_s, _frame.appBar);
    _name = new ElidedLabel(QString(), 1, _frame.appBar);
    who->addStretch();
    who->addWidget(_karyawan, 0, Qt::AlignRight);
    who->addWidget(_name, 0, Qt::AlignRight);
    who->addStretch();
    _frame.bar->addLayout(who);

    QWidget *body = _frame.body;
    auto *bodyCol = new QVBoxLayout(body);
    bodyCol->setContentsMargins(16, 12, 16, 32);
    bodyCol->setSpacing(16);
    _filter = new StaffFilter(body);
    bodyCol->addWidget(_filter);
    _export = new QPushButton(u"Export \"Pendapatan Saya\" ke PDF"_s, body);
    _export->setObjectName(u"exportButton"_s);
    _export->setIcon(appIcon(AppIcon::Pdf, Qt::white, 18));
    _export->setCursor(Qt::PointingHandCursor);
    _export->setStyleSheet(u"#exportButton { background: "_s + theme::css(theme::dark()) + u"; color: white;"
                           " border: none; border-radius: 16px; padding: 8px 18px; font-weight: 600; }"
                           " #exportButton:hover { background: "_s + theme::css(theme::darkHover()) + u"; }"_s);
    bodyCol->addWidget(_export);
    _income = new StaffIncomeSection(body);
    bodyCol->addWidget(_income);
    _chart = new DashboardStaffChart(_db, body);
    bodyCol->addWidget(_chart);
    bodyCol->addStretch();

    connect(_frame.menu, &QToolButton::clicked, this, [this] { openDrawer(); });
    connect(_frame.refresh, &QToolButton::clicked, this, [this] { refreshPage(); });
    connect(_filter, &StaffFilter::presetChosen, this, &DashboardStaff::applyPreset);
    connect(_filter, &StaffFilter::startRequested, this, [this] { pickDate(true); });
    connect(_filter, &StaffFilter::endRequested, this, [this] { pickDate(false); });
    connect(_filter, &StaffFilter::clearRequested, this, &DashboardStaff::clearDates);
    connect(_export, &QPushButton::clicked, this, [this] { exportPendapatanSayaToPdf(); });

    // Sizes are set first, then the texts, and one read is queued.
    _applyWidth();
    _rebuild();

    // Start: both loaders on their own (each sets what it can before its first read), then the
    // sign-in state changes.
    _loadNamaUsaha();
    _loadStaffInfo();
    // The connection is kept so that the destructor can break it. Every auth change refreshes the
    // email and reads everything again. A session without an email clears it, so the drawer falls
    // back to its loading text.
    _authSub = connect(&_db.auth(), &Auth::authStateChanged, this,
                       [this](AuthChangeEvent, const std::optional<Session> &session) {
                           _userEmail = session && !session->user.email.isEmpty()
                                            ? std::optional(session->user.email)
                                            : std::nullopt;
                           _rebuild();
                       });
}

DashboardStaff::~DashboardStaff()
{
    // Breaking the connection here stops the lambda from reaching members while the page is
    // already being destroyed, before the QObject base disconnects it.
    disconnect(_authSub);
}

QString DashboardStaff::shownName() const
{
    // "Toko Maju" shows as "TOKO MAJU". A name that trimmed to empty is still set, so the title is
    // empty rather than the placeholder.
    return _namaUsaha ? _namaUsaha->toUpper() : u"NAMA USAHA"_s;
}

bool DashboardStaff::isPhone() const
{
    // The window's width decides, not this page's own width.
    return window()->width() < kPhoneWidth;
}

void DashboardStaff::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _applyWidth();
    // Precaching and the welcome check run on the first show only. Later shows only apply the
    // width.
    if (_welcomeChecked)
        return;
    _welcomeChecked = true;
    AppBackground::precacheAll(this);
    const QVariantMap args = Navigator::arguments(this);
    if (!welcomeRequested(args))
        return;
    const QString text = staffWelcomeText(args);
    // After the first frame, and only while the page is still shown.
    QPointer self(this);
    QTimer::singleShot(0, this, [self, text] {
        // The page may have been taken off the navigator within that turn, so being mounted is
        // checked as well as being alive.
        if (self && isMounted(self))
            showTopToast(self, text, AppIcon::CheckCircle, 1600ms);
    });
}

void DashboardStaff::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _applyWidth();   // lays out only: nothing is read again
}

void DashboardStaff::_applyWidth()
{
    const bool phone = isPhone();
    // Only crossing the 600 boundary restyles. A width going from 599 to 598 does nothing.
    if (_phone == phone)
        return;
    _phone = phone;
    _frame.logo->setPixmap(assets::pixmapForHeight(assets::kLogo, phone ? 44 : 62));
    _frame.title->setFont(theme::font(phone ? 18 : 26, QFont::Bold));
    _karyawan->setFont(theme::font(phone ? 14 : 18, QFont::Bold));
    _name->setFont(theme::font(phone ? 12 : 14));
    _name->setMaximumWidth(phone ? 140 : 220);
    _filter->setPhone(phone);
    _income->setPhone(phone);
    _export->setSizePolicy(phone ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Fixed);
    // On a phone the button fills the row with no alignment. Elsewhere it keeps its own width on
    // the left.
    if (auto *col = qobject_cast<QVBoxLayout *>(_export->parentWidget()->layout()))
        col->setAlignment(_export, phone ? Qt::Alignment() : Qt::AlignLeft);
}

void DashboardStaff::_rebuild()
{
    _showTexts();
    // The texts are updated on every call, but a read already queued absorbs this one. The
    // constructor's and the loaders' early calls therefore start one read together.
    if (_readsPending)
        return;
    _readsPending = true;
    // The timer has the page as its context, so it is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] {
        _readsPending = false;
        _startReads();
    });
}

void DashboardStaff::_startReads()
{
    _readIncome();
    _chart->reload(_period.start, _period.end);
}

void DashboardStaff::_showTexts()
{
    _frame.title->setText(shownName());
    _frame.title->setToolTip(plainToolTip(shownName()));
    const QString name = _staffName.value_or(QString());
    _name->setText(name);
    _name->setVisible(!name.isEmpty());
    _filter->setPeriod(_period);
    // The drawer exists only after openDrawer, and its placeholders stand in until the loaders
    // answer.
    if (_drawer)
        _drawer->setValues(shownName(), _userEmail.value_or(u"Memuat email…"_s),
                           _lokasi ? _lokasi->toUpper() : u"[LOKASI]"_s, _avatarUrl);
}

QCoro::Task<bool> DashboardStaff::_loadNamaUsaha()
{
    const auto user = _db.auth().currentUser();
    if (!user)
        co_return false;
    QPointer self(this);
    try {
        // There are two reads in sequence: the business id from the member's profile, then that
        // business's name and location.
        const auto profile = co_await _db.from(u"profiles"_s).select(u"id_usaha"_s).eq(u"id"_s, user->id).maybeSingle();
        if (!self)
            co_return false;
        const std::optional<QString> id = profile ? trimmedText(profile->value(u"id_usaha"_s)) : std::nullopt;
        // Returning true counts as success for the refresh toast in refreshPage.
        if (!id)
            co_return true;   // no business yet: the fields keep their values
        const auto usaha =
            co_await _db.from(u"usaha"_s).select(u"nama_usaha, lokasi"_s).eq(u"id_usaha"_s, *id).maybeSingle();
        if (!self)
            co_return false;
        // The three fields change together only after both reads. A missing business row clears
        // the name and location but keeps the id.
        _idUsaha = id;
        _namaUsaha = usaha ? trimmedText(usaha->value(u"nama_usaha"_s)) : std::nullopt;
        _lokasi = usaha ? trimmedText(usaha->value(u"lokasi"_s)) : std::nullopt;
        _rebuild();
        emit namaUsahaLoaded();
        co_return true;
    } catch (const std::exception &e) {
        qWarning().noquote() << u"load usaha error: "_s + what(e);
    }
    // After an error nothing has changed, and false keeps refreshPage from showing its success
    // toast.
    co_return false;
}

QCoro::Task<bool> DashboardStaff::_loadStaffInfo()
{
    const auto user = _db.auth().currentUser();
    // The email and avatar are set before the first await so that the texts can show them at once.
    // Without a signed-in user they are cleared and reads are still queued.
    _userEmail = user && !user->email.isEmpty() ? std::optional(user->email) : std::nullopt;
    _avatarUrl = user ? user->userMetadata.value(u"avatar_url"_s).toString() : QString();
    _rebuild();
    if (!user)
        co_return false;
    QPointer self(this);
    try {
        const auto row = co_await _db.from(u"profiles"_s).select(u"nama"_s).eq(u"id"_s, user->id).maybeSingle();
        if (!self)
            co_return false;
        _staffName = row ? trimmedText(row->value(u"nama"_s)) : std::nullopt;
        _rebuild();
        emit staffInfoLoaded();
        co_return true;
    } catch (const std::exception &e) {
        qWarning().noquote() << u"load staff name error: "_s + what(e);
    }
    co_return false;
}

QCoro::Task<std::optional<QJsonObject>> DashboardStaff::_fetchMyIncomeRow()
{
    const auto user = _db.auth().currentUser();
    if (!user)
        co_return std::nullopt;
    // Without a user there is no request and no row. Errors are not caught here; both callers
    // catch them.
    co_return co_await _db.from(u"profiles"_s).select(kIncomeColumns).eq(u"id"_s, user->id).maybeSingle();
}

QCoro::Task<> DashboardStaff::_readIncome()
{
    // Each read takes a new number and only the newest is shown. If read 1 answers after read 2
    // has started, 1 no longer matches 2 and its answer is dropped, leaving read 2's loading state
    // in place.
    const quint64 generation = ++_incomeGeneration;
    _income->showLoading();
    QPointer self(this);
    QString failure;
    std::optional<QJsonObject> row;
    try {
        row = co_await _fetchMyIncomeRow();
    } catch (const std::exception &e) {
        failure = u"Gagal memuat data: "_s + what(e);
    }
    if (!self || generation != _incomeGeneration)
        co_return;   // closed, or overtaken by a newer build
    if (!failure.isEmpty())
        _income->showMessage(failure);
    else if (!row)
        _income->showMessage(u"Data pendapatan tidak ditemukan"_s);
    else
        _income->showFigures(staff_income::figuresFrom(*row));
    // Emitted only for the read that is still current.
    emit incomeShown();
}

QCoro::Task<> DashboardStaff::refreshPage()
{
    QPointer self(this);
    // Both loaders start here, before either is awaited, so their reads run side by side.
    auto usaha = _loadNamaUsaha();
    auto info = _loadStaffInfo();
    const bool usahaOk = co_await std::move(usaha);
    const bool infoOk = co_await std::move(info);
    if (!self)
        co_return;
    // Each loader has already queued reads. This call joins them into the same queued read unless
    // that read has already run.
    _rebuild();
    // Only a refresh whose reads all came back says so.
    if (usahaOk && infoOk)
        showTopToast(this, u"Berhasil refresh halaman"_s, AppIcon::CheckCircle, 1600ms);
    emit refreshed();
}

void DashboardStaff::applyPreset(const QString &key)
{
    _period = staff_period::applyPreset(_period, key, app_clock::now());
    _rebuild();
}

QCoro::Task<> DashboardStaff::pickDate(bool start)
{
    const QDate today = app_clock::today();
    const QDate initial = start ? staff_period::initialStart(_period, today) : staff_period::initialEnd(_period, today);
    QPointer self(this);
    const std::optional<QDate> day = co_await askDay(this, initial, period::pickerFirstDate(), period::pickerLastDate(today),
                                                     start ? u"startDayDialog"_s : u"endDayDialog"_s);
    // A cancelled dialog leaves the period as it was, and nothing is read.
    if (!self || !day)
        co_return;
    _period = start ? staff_period::pickStart(_period, *day) : staff_period::pickEnd(_period, *day);
    _rebuild();
}

void DashboardStaff::clearDates()
{
    _period = staff_period::cleared();
    _rebuild();
}

QCoro::Task<> DashboardStaff::exportPendapatanSayaToPdf()
{
    QPointer self(this);
    try {
        // The row is read fresh for the PDF instead of reusing the one on screen.
        const std::optional<QJsonObject> row = co_await _fetchMyIncomeRow();
        if (!self)
            co_return;
        if (!row) {
            // exportFinished follows only once the toast has closed.
            co_await untilClosed(showTopToast(this, u"Data pendapatan tidak ditemukan"_s, AppIcon::Info, 1600ms));
            if (self)
                emit exportFinished();
            co_return;
        }
        // Any of the business name, location and email may still be absent here, for example
        // before the loaders answer.
        const staff_income_pdf::Heading heading{_namaUsaha, _lokasi, _userEmail, app_clock::now()};
        const QByteArray pdf = renderTextPdf(staff_income_pdf::document(staff_income::figuresFrom(*row), heading));
        // Printed, saved, opened or cancelled: the export has done its part either way.
        co_await presentPdf(this, pdf, {}, pdfFileName(u"pendapatan-saya"_s));
        if (!self)
            co_return;
        co_await untilClosed(showTopToast(this, u"PDF siap dicetak / dibagikan"_s, AppIcon::CheckCircle, 1600ms));
    } catch (const std::exception &e) {
        if (self)
            showTopToast(this, u"Gagal membuat PDF: "_s + what(e), AppIcon::Warning, 1800ms);
    }
    if (self)
        emit exportFinished();
}

StaffDrawer *DashboardStaff::openDrawer()
{
    auto *d = new StaffDrawer;
    // Only a drawer that actually opened becomes the page's drawer and is filled with the current
    // texts.
    if (!SideDrawer::openFor(this, d))
        return nullptr;
    _drawer = d;
    _showTexts();
    connect(d, &StaffDrawer::feedbackTapped, this, &DashboardStaff::_openFeedback);
    connect(d, &StaffDrawer::logoutTapped, this, [this] { signOut(); });
    return d;
}

void DashboardStaff::_closeDrawer()
{
    // With no drawer, or one no longer inside a side drawer, nothing happens.
    if (SideDrawer *side = _drawer ? SideDrawer::of(_drawer) : nullptr)
        side->close();
}

void DashboardStaff::_openFeedback()
{
    _closeDrawer();
    // The business id comes from _loadNamaUsaha. Until it has answered, feedback cannot open.
    if (!_idUsaha) {
        showTopToast(this, u"ID usaha belum tersedia"_s, AppIcon::Info, 1600ms);
        return;
    }
    if (Navigator *nav = Navigator::of(this))
        nav->open(u"feedback"_s, {{u"idUsaha"_s, *_idUsaha}});
}

QCoro::Task<> DashboardStaff::signOut()
{
    QPointer self(this);
    try {
        co_await _db.auth().signOut();
    } catch (const std::exception &e) {
        // The client has ended the local session all the same.
        qWarning().noquote() << u"Gagal keluar di server: "_s + what(e);
    }
    // The page moves to the login page only if it still exists and is mounted.
    Navigator *nav = self && isMounted(self) ? Navigator::of(self) : nullptr;
    if (!nav)
        co_return;
    try {
        // If this page is on top it is replaced. Otherwise the whole stack gives way to the login
        // page.
        if (nav->current() == self)
            nav->replaceNamed(u"/login"_s);
        else
            nav->pushNamedAndRemoveAll(u"/login"_s);
    } catch (const std::exception &e) {
        qWarning().noquote() << u"Gagal membuka halaman masuk: "_s + what(e);
    }
}
