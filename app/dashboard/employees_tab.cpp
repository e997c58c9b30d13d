/*
 * Shows the business's employees as cards in a grid under a search box and a sort selector.
 * reload() reads the rows through fetchPegawai and keeps them. _showRows rebuilds the cards from
 * those rows, filtered and sorted by pay::searchAndSort, and _layoutCards places them in the
 * column count pay::cardGrid gives for the width. Search and sort are kept in the shared
 * EmployeesTabState, so a rebuilt tab starts with them. A card's Detail button opens
 * openPegawaiDetail; after a save the list is read again and a success notice follows.
 */
#include "dashboard/employees_tab.h"

#include "dashboard/employee_detail_dialog.h"
#include "model/pay.h"
#include "widget/helper_card.h"
#include "widget/icons.h"
#include "widget/navigator.h"
#include "widget/pop_notifier.h"
#include "widget/spinner.h"
#include "widget/style_helpers.h"
#include "widget/theme.h"

#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// The card uses nama, jabatan, skor_mato and total_hasil. The whole row is also handed to the
// detail dialog, which re-reads it by id.
const QString kColumns = u"id, nama, jabatan, role, id_usaha, skor_mato, nilai_per_mata, pendapatan, pinjaman,"
                         u" bon_makan, bon_gudang, pot_absen, absen, uang_servis, total_hasil"_s;

// A null or missing value shows as "-".
QString orDash(const QJsonValue &v)
{
    return v.isNull() || v.isUndefined() ? u"-"_s : pay::asStr(v);
}

// detail receives the card's only button. The row is stored on it as the "row" property, which
// shownNames reads back.
QWidget *employeeCard(const QJsonObject &row, bool wide, int height, QWidget *parent, QPushButton *&detail)
{
    auto *card = new QFrame(parent);
    card->setObjectName(u"employeeCard"_s);
    card->setFixedHeight(height);
    card->setStyleSheet(u"#employeeCard { background: "_s + theme::css(theme::veiledWhite()) + u"; border: 1px solid "_s
                        + theme::css(theme::faintOutline()) + u"; border-radius: 16px; }"_s);
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(12, 10, 12, 10);
    col->setSpacing(4);
    auto *nama = new ElidedLabel(orDash(row.value(u"nama"_s)), 2, card);
    nama->setFont(theme::font(15, QFont::Bold));
    auto *jabatan = new ElidedLabel(orDash(row.value(u"jabatan"_s)), 1, card);
    jabatan->setFont(theme::font(12));
    col->addWidget(nama);
    col->addWidget(jabatan);
    // Wide cards push the points and pay to the bottom; narrow cards keep them under the name and
    // put the space before the button.
    if (wide)
        col->addStretch(1);
    const QJsonValue skor = row.value(u"skor_mato"_s);
    // A missing score shows as 0.
    auto *poin = new QLabel(u"Poin Mato "_s + (skor.isNull() || skor.isUndefined() ? u"0"_s : pay::asStr(skor)), card);
    poin->setFont(theme::font(13, QFont::Bold));
    poin->setStyleSheet(u"color: "_s + theme::css(theme::matoPoints()) + u";"_s);
    auto *pendapatan = new ElidedLabel(
        u"Pendapatan: "_s + pay::fmtRupiah(row.value(u"total_hasil"_s).toDouble()), 1, card);
    pendapatan->setFont(theme::font(12, QFont::Medium));
    col->addWidget(poin);
    col->addWidget(pendapatan);
    if (!wide)
        col->addStretch(1);
    detail = new QPushButton(u"Detail"_s, card);
    detail->setCursor(Qt::PointingHandCursor);
    detail->setStyleSheet(u"QPushButton { background: "_s + theme::css(theme::detailFill()) + u"; color: "_s
                          + theme::css(theme::success()) + u"; border: none; border-radius: 12px; min-height: 32px;"
                                                           u" font-weight: 600; }"_s);
    detail->setProperty("row", row);
    col->addWidget(detail);
    return card;
}

} // namespace

QCoro::Task<QJsonArray> fetchPegawai(Backend &db)
{
    try {
        const auto user = db.auth().currentUser();
        if (!user)
            throw std::runtime_error("Belum login");
        // Reads the signed-in user's own business id before listing that business's profiles.
        const QJsonObject me = co_await db.from(u"profiles"_s).select(u"id, role, id_usaha"_s).eq(u"id"_s, user->id).single();
        const QJsonValue idUsaha = me.value(u"id_usaha"_s);
        // Only a null or missing id is rejected here.
        if (idUsaha.isNull() || idUsaha.isUndefined())
            throw std::runtime_error("ID usaha tidak ditemukan");
        const QJsonArray rows = co_await db.from(u"profiles"_s)
                                    .select(kColumns)
                                    .eq(u"id_usaha"_s, idUsaha.toVariant())
                                    .order(u"nama"_s)
                                    .execute();
        qDebug().noquote() << u"Profiles fetched: "_s << rows.size();
        co_return rows;
    } catch (const PostgrestException &e) {
        qWarning().noquote() << u"Gagal membaca karyawan:"_s << e.code << e.message << e.details << e.hint;
        throw;
    }
}

EmployeesTab::EmployeesTab(EmployeesTabState &state, QWidget *page, Backend &db, QWidget *parent)
    : QWidget(parent), _state(state), _page(page), _db(db), _search(new QLineEdit(this)), _sort(new QComboBox(this)),
      _list(new QStackedWidget(this)), _error(new QLabel(this)), _grid(new QWidget), _gridLayout(new QGridLayout(_grid))
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    auto *heading = new QLabel(u"Mato Karyawan"_s, this);
    heading->setFont(theme::font(20, QFont::Bold));
    col->addWidget(heading);

    auto *bar = new QHBoxLayout;
    _search->setPlaceholderText(u"Cari nama karyawan..."_s);
    _search->addAction(appIcon(AppIcon::Search, theme::ink(), 18), QLineEdit::LeadingPosition);
    _search->setClearButtonEnabled(true);
    _search->setMinimumHeight(40);
    _search->setText(_state.search);
    _sort->addItem(u"Sort by Tertinggi"_s, u"Tertinggi"_s);
    _sort->addItem(u"Sort by Terendah"_s, u"Terendah"_s);
    // Only an exact "Terendah" selects ascending; anything else starts at "Tertinggi".
    _sort->setCurrentIndex(_state.sort == u"Terendah"_s ? 1 : 0);
    _sort->setMinimumHeight(40);
    bar->addWidget(_search, 1);
    bar->addWidget(_sort);
    col->addLayout(bar);

    auto *busy = new QWidget;
    auto *busyRow = new QHBoxLayout(busy);
    busyRow->addStretch();
    busyRow->addWidget(new Spinner(28, theme::primary(), busy));
    busyRow->addStretch();
    _error->setTextFormat(Qt::PlainText);   // it carries the server's error text
    _error->setAlignment(Qt::AlignCenter);
    _error->setWordWrap(true);
    _gridLayout->setContentsMargins(10, 0, 10, 0);
    // Page order matters: reload shows index 0, the spinner, while reading.
    _list->addWidget(busy);
    _list->addWidget(_error);
    _list->addWidget(_grid);
    col->addWidget(_list);
    col->addStretch();

    // Search and sort work on the rows read; the list is read again on the tab's build and after
    // a save.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &t) {
        _state.search = t;
        _showRows();
    });
    connect(_sort, &QComboBox::currentIndexChanged, this, [this] {
        // An empty item value falls back to "Tertinggi".
        _state.sort = _sort->currentData().toString().isEmpty() ? u"Tertinggi"_s : _sort->currentData().toString();
        _showRows();
    });
    reload();
}

QString EmployeesTab::errorText() const
{
    // Empty unless the error page is showing.
    return _list->currentWidget() == _error ? _error->text() : QString();
}

QList<QPushButton *> EmployeesTab::detailButtons() const
{
    QList<QPushButton *> out;
    // The Detail button is each card's only QPushButton child.
    for (QWidget *card : _cards)
        out << card->findChild<QPushButton *>();
    return out;
}

QStringList EmployeesTab::shownNames() const
{
    QStringList out;
    for (QPushButton *b : detailButtons())
        out << orDash(b->property("row").toJsonObject().value(u"nama"_s));
    return out;
}

QCoro::Task<> EmployeesTab::reload()
{
    // Each call takes a new generation, so only the latest of overlapping reloads applies its
    // result.
    const quint64 generation = ++_generation;
    _loading = true;
    _list->setCurrentIndex(0);
    QPointer self(this);
    QString error;
    QJsonArray rows;
    try {
        rows = co_await fetchPegawai(_db);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    // A superseded reload leaves _loading alone, because the newer one owns it.
    if (!self || generation != _generation)
        co_return;
    _loading = false;
    if (!error.isEmpty()) {
        // On error the rows are dropped. _showRows also refuses to replace the error page, so it
        // stays until the next reload.
        _rows = {};
        _error->setText(u"Terjadi kesalahan: "_s + error);
        _list->setCurrentWidget(_error);
    } else {
        _rows = rows;
        _showRows();
    }
    // Emitted after success and failure alike, but not for a superseded reload or a destroyed tab.
    emit loaded();
}

void EmployeesTab::_showRows()
{
    // Nothing to show while reading or while the error page is up.
    if (_loading || _list->currentWidget() == _error)
        return;
    // Deleting the cards also removes them from the grid layout.
    qDeleteAll(_cards);
    _cards.clear();
    // New cards join the end of the window's Tab chain: they go back between the sort box and what
    // follows the tab.
    QWidget *after = tabNeighbour(_sort, true);
    const int w = std::max(1, width());
    const pay::CardGrid grid = pay::cardGrid(w);
    // The last argument is true, meaning highest first, except for "Terendah".
    for (const QJsonObject &row : pay::searchAndSort(_rows, _state.search, _state.sort != u"Terendah"_s)) {
        QPushButton *detail = nullptr;
        QWidget *card = employeeCard(row, w >= 600, grid.cardHeight, _grid, detail);
        QPointer self(this);
        // The row is captured by value, so the dialog gets the row as it was when the card was
        // built.
        connect(detail, &QPushButton::clicked, this, [self, row] {
            if (self)
                self->_openDetail(row);
        });
        _cards << card;
    }
    if (after)
        tabInOrder(_sort, {_grid}, after);
    // Resetting the count forces _layoutCards to place the new cards.
    _columnCount = 0;
    _layoutCards();
    _list->setCurrentWidget(_grid);
}

void EmployeesTab::_layoutCards()
{
    const pay::CardGrid grid = pay::cardGrid(std::max(1, width()));
    // Nothing to do when the column count and the number of placed cards are unchanged.
    if (grid.columns == _columnCount && _gridLayout->count() == _cards.size())
        return;
    _columnCount = grid.columns;
    // Only the layout items are deleted; the cards stay as children of _grid.
    while (_gridLayout->count())
        delete _gridLayout->takeAt(0);
    _gridLayout->setContentsMargins(grid.sideMargin, 0, grid.sideMargin, 0);
    _gridLayout->setHorizontalSpacing(grid.spacing);
    _gridLayout->setVerticalSpacing(grid.spacing);
    for (int i = 0; i < _cards.size(); ++i) {
        _cards[i]->setFixedHeight(grid.cardHeight);
        _gridLayout->addWidget(_cards[i], i / grid.columns, i % grid.columns);
    }
    // Columns left over from a wider layout get zero stretch. For example, going from 3 to 2
    // columns sets column 2's stretch to 0.
    for (int c = 0; c < std::max(grid.columns, _gridLayout->columnCount()); ++c)
        _gridLayout->setColumnStretch(c, c < grid.columns ? 1 : 0);
}

void EmployeesTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Narrow and wide cards differ in height and layout: lay them out again, reading nothing.
    const bool wideNow = width() >= 600;
    // A card built wide has the wide height. Growing from 500 to 700 px finds a narrow-height card
    // while wideNow is true, so the cards are rebuilt rather than only moved.
    if (!_cards.isEmpty() && (wideNow != (_cards.first()->height() == pay::cardGrid(600).cardHeight)))
        _showRows();
    else
        _layoutCards();
}

QCoro::Task<> EmployeesTab::_openDetail(QJsonObject row)
{
    QPointer self(this);
    const QPointer<QWidget> page = _page;
    // Falls back to the tab itself when the page is gone.
    const bool saved = co_await openPegawaiDetail(page ? page.data() : this, row, _db);
    // A closed dialog with no save, or a page destroyed or unmounted meanwhile, ends here.
    if (!saved || !self || !page || !isMounted(page))
        co_return;
    // Not awaited; the success notice does not wait for the list.
    reload();
    // Deferred to the next event loop turn with page as the context, so it is dropped if the page
    // is destroyed first.
    QTimer::singleShot(0, page, [page] {
        if (page && isMounted(page))
            PopNotifier::instance().show(NoticeType::Success, u"Berhasil"_s, u"Data karyawan sudah diperbarui."_s, page);
    });
}
