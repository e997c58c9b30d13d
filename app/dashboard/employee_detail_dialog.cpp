/*
 * A dialog that shows one employee's pay record from _data and lets it be edited. Each row made by
 * _addRow registers its value label in _values; an editable row also gets a QLineEdit in _fields,
 * stacked with the label in a QStackedWidget. The field texts are the single source: _input reads
 * numbers from them, pay::breakdown derives the totals, and _refresh writes every label and
 * switches the stacks by _editing, running on every text change. The per-mato value arrives
 * through _loadNilai, and the totals that need it stay "—" until it is Ready. The action button
 * starts editing and then saves; a veil covers the page, and the dialog rejects itself when its
 * page leaves the navigator.
 */
#include "dashboard/employee_detail_dialog.h"

#include "format.h"
#include "service/session.h"
#include "widget/icons.h"
#include "widget/navigator.h"
#include "widget/spinner.h"
#include "widget/theme.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Money columns are right-aligned, reformatted through pay::rupiahEdit while typing and rewritten
// by _formatAllCurrencyControllers. Count columns keep ASCII digits only.
const QStringList kMoney{u"pinjaman"_s, u"bon_makan"_s, u"bon_gudang"_s, u"pot_absen"_s, u"uang_servis"_s};
const QStringList kCounts{u"skor_mato"_s, u"absen"_s};

// The black veil at 35 % over the page while the dialog is up; a click on it closes the dialog.
class Veil final : public QWidget
{
public:
    // Covers the whole host, follows the host's resizes through the event filter, and is raised
    // above the host's other children.
    Veil(QWidget *host, QDialog *dialog) : QWidget(host), _dialog(dialog)
    {
        setGeometry(host->rect());
        host->installEventFilter(this);
        show();
        raise();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // An alpha of 89 out of 255 is about 35 %.
        QPainter(this).fillRect(rect(), theme::withAlpha(theme::scrim(), 89));
    }
    void mousePressEvent(QMouseEvent *) override
    {
        // The QPointer keeps a click from touching a dialog that is already destroyed.
        if (_dialog)
            _dialog->reject();
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        // Returning false lets the host still receive every event it watches.
        return false;
    }

private:
    QPointer<QDialog> _dialog;
};

// An empty amount is shown as "—".
QString rp(std::optional<qint64> amount)
{
    return amount ? formatRupiah(*amount) : u"—"_s;
}

} // namespace

EmployeeDetailDialog::EmployeeDetailDialog(Backend &db, QJsonObject data, bool isPhone, QWidget *page,
                                           NilaiLookup lookup)
    : QDialog(page ? page->window() : nullptr), _db(db), _data(std::move(data)), _isPhone(isPhone), _page(page)
{
    setWindowTitle(u"Detail Karyawan"_s);
    setObjectName(u"employeeDialog"_s);
    setStyleSheet(u"#employeeDialog { background: "_s + theme::css(theme::surface()) + u"; }"
                  u" QFrame#section { background: white; border: 1px solid "_s + theme::css(theme::faintOutline())
                  + u"; border-radius: 14px; }"_s);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(16, 12, 16, 12);
    col->setSpacing(8);

    auto *head = new QHBoxLayout;
    auto *title = new QLabel(u"Detail Karyawan"_s, this);
    title->setFont(theme::font(18, QFont::Bold));
    auto *x = new QPushButton(this);
    x->setFlat(true);
    x->setIcon(appIcon(AppIcon::Close, theme::ink(), 22));
    x->setToolTip(u"Tutup"_s);
    x->setCursor(Qt::PointingHandCursor);
    head->addWidget(title, 1);
    head->addWidget(x);
    col->addLayout(head);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    col->addWidget(line);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget;
    // Starts vertical. _placeColumns switches it to a row when two columns fit.
    _columns = new QBoxLayout(QBoxLayout::TopToBottom, body);
    _columns->setContentsMargins(0, 4, 4, 4);
    _columns->setSpacing(16);
    auto *left = new QVBoxLayout;
    left->setSpacing(12);
    auto *right = new QVBoxLayout;
    right->setSpacing(12);
    _columns->addLayout(left, 1);
    _columns->addLayout(right, 1);
    scroll->setWidget(body);
    col->addWidget(scroll, 1);

    // _section points rows at the layout of the section it creates, so each _addRow call goes into
    // the section made just before it.
    QBoxLayout *rows = nullptr;
    left->addWidget(_section({}, rows));
    _addRow(rows, u"Jabatan"_s, u"jabatan"_s);
    left->addWidget(_section({}, rows));
    _addRow(rows, u"Mato"_s, u"skor_mato"_s);
    // A row with no column is computed only: it has no field and shows the same in both modes.
    QLabel *nilai = _addRow(rows, u"Nilai per mato"_s);
    nilai->setStyleSheet(u"color: "_s + theme::css(theme::danger()) + u";"_s);
    // The spinner sits beside the value in the same row and is visible only while the lookup is
    // Pending.
    _nilaiSpinner = new Spinner(16, theme::danger(), nilai->parentWidget());
    nilai->parentWidget()->layout()->addWidget(_nilaiSpinner);
    _addRow(rows, u"Pendapatan Kotor"_s, {}, true);
    left->addWidget(_section(u"Rincian Pinjaman"_s, rows));
    _addRow(rows, u"Pinjaman cash"_s, u"pinjaman"_s);
    _addRow(rows, u"Bon makan"_s, u"bon_makan"_s);
    _addRow(rows, u"Bon gudang"_s, u"bon_gudang"_s);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    rows->addWidget(divider);
    _addRow(rows, u"Total Pinjaman"_s, {}, true);
    left->addStretch();
    right->addWidget(_section({}, rows));
    _addRow(rows, u"Jumlah Absen"_s, u"absen"_s);
    _addRow(rows, u"Potongan Absen"_s, u"pot_absen"_s);
    // The row is kept so that _refresh can hide it while editing.
    _potAbsenRow = _addRow(rows, u"Total Pot. Absen"_s)->parentWidget();
    _addRow(rows, u"Uang Servis"_s, u"uang_servis"_s);
    auto *totalBox = new QFrame;
    totalBox->setObjectName(u"totalBox"_s);
    totalBox->setStyleSheet(u"#totalBox { border: 1px solid "_s + theme::css(theme::ink()) + u"; border-radius: 10px; }"_s);
    auto *totalRows = new QVBoxLayout(totalBox);
    totalRows->setContentsMargins(10, 6, 10, 6);
    _addRow(totalRows, u"Total Hasil Bersih"_s, {}, true)->setFont(theme::font(15, QFont::Bold));
    rows->addWidget(totalBox);
    right->addStretch();

    auto *foot = new QHBoxLayout;
    _close = new QPushButton(u"TUTUP"_s, this);
    _close->setFlat(true);
    _close->setCursor(Qt::PointingHandCursor);
    _action = new QPushButton(u"PERBARUI DATA"_s, this);
    _action->setCursor(Qt::PointingHandCursor);
    _action->setMinimumHeight(40);
    _action->setStyleSheet(u"QPushButton { background: "_s + theme::css(theme::dark()) + u"; color: white; border-radius: 20px;"
                           u" padding: 0 18px; font-weight: 700; } QPushButton:disabled { background: "_s
                           + theme::css(theme::darkDisabled()) + u"; color: "_s + theme::css(theme::onDarkDisabled()) + u"; }"_s);
    // A child of the button; _refresh shows it only while saving and centres it vertically.
    _actionSpinner = new Spinner(16, Qt::white, _action);
    _actionSpinner->hide();
    foot->addWidget(_close);
    foot->addStretch();
    foot->addWidget(_action);
    col->addLayout(foot);

    // Runs after every row exists, because it fills each field registered in _fields.
    _fill();

    connect(x, &QPushButton::clicked, this, &QDialog::reject);
    connect(_close, &QPushButton::clicked, this, &QDialog::reject);
    // One button with two roles: the first press starts editing, later presses save.
    connect(_action, &QPushButton::clicked, this, [this] {
        if (_editing)
            save();
        else
            startEditing();
    });
    if (page) {
        if (QWidget *host = overlayHostFor(page))
            _veil = new Veil(host, this);
        // The dialog belongs to its page: it goes when the page leaves the stack.
        if (Navigator *nav = Navigator::of(page)) {
            QPointer<QWidget> p(page);
            connect(nav, &Navigator::pageRemoved, this, [this, p](QWidget *gone) {
                // The page is compared through a QPointer, so once the page has been destroyed the
                // pointer is null and no longer matches.
                if (gone == p)
                    reject();
            });
        }
    }
    _refresh();
    // When no lookup is given, the default lookup calls getIncomePerMatoValue on the backend.
    _loadNilai(lookup ? std::move(lookup) : NilaiLookup([](Backend &b) { return getIncomePerMatoValue(b); }));
    logWhoami(_db);
}

EmployeeDetailDialog::~EmployeeDetailDialog()
{
    // The veil's parent is the host, not the dialog, so it is deleted here; otherwise it would
    // outlive the dialog.
    delete _veil;
}

// Creates a white section frame and hands its row layout back through rows. A title label is added
// only when the title is not empty.
QWidget *EmployeeDetailDialog::_section(const QString &title, QBoxLayout *&rows)
{
    auto *box = new QFrame;
    box->setObjectName(u"section"_s);
    rows = new QVBoxLayout(box);
    rows->setContentsMargins(14, 10, 14, 10);
    rows->setSpacing(6);
    if (!title.isEmpty()) {
        auto *t = new QLabel(title, box);
        t->setFont(theme::font(14, QFont::Bold));
        rows->addWidget(t);
    }
    return box;
}

// Value labels are keyed by label text, so a repeated label replaces the earlier entry; fields are
// keyed by column. Only rows with a column get a field, and the stacked widget shows the label on
// page 0 and the field on page 1.
QLabel *EmployeeDetailDialog::_addRow(QBoxLayout *rows, const QString &label, const QString &column, bool heavy)
{
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto *name = new QLabel(label, row);
    name->setFont(theme::font(13, heavy ? QFont::DemiBold : QFont::Normal));
    h->addWidget(name);
    h->addStretch(1);
    auto *value = new QLabel(row);
    value->setTextFormat(Qt::PlainText);   // the job title as typed
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setFont(theme::font(13, heavy ? QFont::Bold : QFont::Medium));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _values.insert(label, value);
    if (column.isEmpty()) {
        h->addWidget(value);
    } else {
        auto *sw = new QStackedWidget(row);
        auto *f = new QLineEdit(sw);
        f->setPlaceholderText(label);
        f->setAccessibleName(label);
        f->setMinimumWidth(140);
        // Number fields get the focus filter and a digits-only input hint. jabatan stays free
        // text, left-aligned and without the filter.
        if (column != u"jabatan"_s) {
            f->setAlignment(kMoney.contains(column) ? Qt::AlignRight : Qt::AlignLeft);
            f->setInputMethodHints(Qt::ImhDigitsOnly);
            f->installEventFilter(this);
        }
        sw->addWidget(value);
        sw->addWidget(f);
        sw->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
        h->addWidget(sw);
        _switches.append(sw);
        _fields.insert(column, f);
        // textEdited fires only for user input, so the setText in _onEdited does not feed back
        // into it. textChanged fires for both kinds, so _refresh also follows _fill and
        // reformatting.
        connect(f, &QLineEdit::textEdited, this, [this, column, f](const QString &t) { _onEdited(column, f, t); });
        connect(f, &QLineEdit::textChanged, this, [this] { _refresh(); });
        if (column == u"jabatan"_s)
            connect(f, &QLineEdit::returnPressed, f, &QWidget::clearFocus);
    }
    rows->addWidget(row);
    return value;
}

bool EmployeeDetailDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A tap on Mato clears a lone "0"; on the other number fields it selects the whole text.
    if (event->type() == QEvent::FocusIn) {
        auto *f = qobject_cast<QLineEdit *>(watched);
        if (f && f == _fields.value(u"skor_mato"_s) && f->text() == u"0"_s)
            f->clear();
        else if (f)
            QTimer::singleShot(0, f, &QLineEdit::selectAll);
    }
    return QDialog::eventFilter(watched, event);
}

void EmployeeDetailDialog::_onEdited(const QString &column, QLineEdit *f, const QString &text)
{
    // Job title text is accepted as typed; only money and count columns are rewritten.
    QString next = text;
    int caret = f->cursorPosition();
    if (kMoney.contains(column)) {
        // pay::rupiahEdit is given the last accepted text and the new text with its caret, and
        // returns the text and caret to use.
        const pay::FieldValue v = pay::rupiahEdit({_accepted.value(column), 0}, {text, caret});
        next = v.text;
        caret = v.caret;
    } else if (kCounts.contains(column)) {
        QString digits;
        for (const QChar ch : text)
            if (ch.isDigit() && ch.unicode() < 128)
                digits += ch;
        bool ok = true;
        if (!digits.isEmpty())
            digits.toLongLong(&ok);
        // Past 64 bits the keystroke is refused: the field keeps its text.
        next = ok ? digits : _accepted.value(column);
        // The caret is clamped to the shorter text: "1a2" with the caret at 3 becomes "12" with
        // the caret at 2. A refused keystroke puts the caret at the end of the old text.
        caret = ok ? std::min<int>(caret, int(next.size())) : int(next.size());
    }
    _accepted[column] = next;
    // The field is rewritten only when the text changed, so an accepted keystroke keeps its caret.
    if (next != text) {
        f->setText(next);
        f->setCursorPosition(caret);
    }
}

// Rewrites each money field in pay::moneyText form with the caret at its end, and records it as
// accepted so later edits start from the formatted text.
void EmployeeDetailDialog::_formatAllCurrencyControllers()
{
    for (const QString &c : kMoney) {
        QLineEdit *f = _fields.value(c);
        const QString text = pay::moneyText(f->text());
        if (text != f->text()) {
            f->setText(text);
            f->setCursorPosition(int(text.size()));
        }
        _accepted[c] = text;
    }
}

pay::PayInput EmployeeDetailDialog::_input() const
{
    // Each number comes from pay::toInt on the current field text; the per-mato value comes from
    // the lookup, not from a field.
    const auto n = [this](const QString &c) { return pay::toInt(_fields.value(c)->text()); };
    pay::PayInput in;
    in.mato = n(u"skor_mato"_s);
    in.nilaiPerMata = _nilai;
    in.pinjaman = n(u"pinjaman"_s);
    in.bonMakan = n(u"bon_makan"_s);
    in.bonGudang = n(u"bon_gudang"_s);
    in.absen = n(u"absen"_s);
    in.potAbsen = n(u"pot_absen"_s);
    in.uangServis = n(u"uang_servis"_s);
    return in;
}

// Returns an empty string for a label that has no row.
QString EmployeeDetailDialog::shown(const QString &label) const
{
    const QLabel *l = _values.value(label);
    return l ? l->text() : QString();
}

void EmployeeDetailDialog::_refresh()
{
    const pay::PayInput in = _input();
    const pay::PayBreakdown b = pay::breakdown(in);
    const QString jabatan = _fields.value(u"jabatan"_s)->text().trimmed();
    _values[u"Jabatan"_s]->setText(jabatan.isEmpty() ? u"—"_s : jabatan);
    // Mato shows the raw field text. Jumlah Absen shows "0" when its field is empty.
    _values[u"Mato"_s]->setText(_fields.value(u"skor_mato"_s)->text());
    _values[u"Pinjaman cash"_s]->setText(formatRupiah(in.pinjaman));
    _values[u"Bon makan"_s]->setText(formatRupiah(in.bonMakan));
    _values[u"Bon gudang"_s]->setText(formatRupiah(in.bonGudang));
    const QString absen = _fields.value(u"absen"_s)->text();
    _values[u"Jumlah Absen"_s]->setText(absen.isEmpty() ? u"0"_s : absen);
    _values[u"Potongan Absen"_s]->setText(formatRupiah(in.potAbsen));
    _values[u"Uang Servis"_s]->setText(formatRupiah(in.uangServis));
    switch (_lookup) {
    case Lookup::Pending: _values[u"Nilai per mato"_s]->setText(QString()); break;
    case Lookup::Ready: _values[u"Nilai per mato"_s]->setText(formatRupiah(_nilai)); break;
    case Lookup::Failed: _values[u"Nilai per mato"_s]->setText(u"Gagal memuat"_s); break;
    }
    _nilaiSpinner->setVisible(_lookup == Lookup::Pending);
    const bool known = _lookup == Lookup::Ready;
    // Gross income and the net total need the per-mato value, so they stay "—" until it is Ready.
    // The loan and absence totals do not depend on it and are always shown.
    _values[u"Pendapatan Kotor"_s]->setText(known ? rp(b.pendapatan) : u"—"_s);
    _values[u"Total Pinjaman"_s]->setText(rp(b.totalPinjaman));
    _values[u"Total Pot. Absen"_s]->setText(rp(b.totalPotAbsen));
    _values[u"Total Hasil Bersih"_s]->setText(known ? rp(b.totalHasil) : u"—"_s);

    for (QStackedWidget *sw : _switches)
        sw->setCurrentIndex(_editing ? 1 : 0);
    _potAbsenRow->setVisible(!_editing);
    _action->setText(_saving ? u"MENYIMPAN…"_s : _editing ? u"SIMPAN PERUBAHAN"_s : u"PERBARUI DATA"_s);
    _action->setIcon(_editing && !_saving ? appIcon(AppIcon::Save, Qt::white, 18) : QIcon());
    // The button is always enabled outside editing. While editing it is enabled only when the
    // per-mato value is known and no save is running.
    _action->setEnabled(!_editing || (known && !_saving));
    _actionSpinner->setVisible(_saving);
    // Placed 10 px from the button's left edge and centred vertically.
    _actionSpinner->move(10, (_action->height() - _actionSpinner->height()) / 2);
}

// The texts of _data: counts as digits, money in the money form, the job title as it is.
void EmployeeDetailDialog::_fill()
{
    for (auto it = _fields.cbegin(); it != _fields.cend(); ++it) {
        const QString c = it.key();
        // Numbers go through QJsonValue::toInteger, so a missing or non-integral value is filled
        // as "0". The job title is taken as a string.
        QString text = c == u"jabatan"_s ? _data.value(c).toString() : QString::number(_data.value(c).toInteger());
        it.value()->setText(text);
        _accepted[c] = text;
    }
    _versions = {_data.value(u"updated_at"_s).toVariant()};
    // The money fields are turned into their money form at once, so the first values shown are
    // already formatted.
    _formatAllCurrencyControllers();
}

void EmployeeDetailDialog::startEditing()
{
    // Formatting before _refresh makes the fields appear in money form the moment they are shown.
    _editing = true;
    _formatAllCurrencyControllers();
    _refresh();
}

void EmployeeDetailDialog::_sizeToWindow()
{
    // Without a page window the dialog keeps its own size.
    const QWidget *win = _page ? _page->window() : nullptr;
    if (!win)
        return;
    const pay::DialogSize ds = pay::dialogSize(win->size());
    // The width is the smaller of the size rule's maximum and the window width less 32, but never
    // below 280: a 300 px window gives 268, raised to 280. The height works the same way, with 48
    // px and a floor of 240.
    const int w = std::min(ds.maxWidth, win->width() - 32);
    const int h = std::min(int(win->height() * ds.maxHeightShare), win->height() - 48);
    setFixedWidth(std::max(280, w));
    setMaximumHeight(std::max(240, h));
    resize(width(), std::max(240, h));
}

void EmployeeDetailDialog::_placeColumns()
{
    // Whether two columns fit is decided from the dialog's width less 32 and the phone flag.
    _twoColumns = pay::dialogTwoColumns(width() - 32, _isPhone);
    _columns->setDirection(_twoColumns ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void EmployeeDetailDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    _placeColumns();
}

void EmployeeDetailDialog::showEvent(QShowEvent *event)
{
    // Sizing comes before the base showEvent, so the dialog first appears at its final size and in
    // its final column layout.
    _sizeToWindow();
    _placeColumns();
    QDialog::showEvent(event);
}

void EmployeeDetailDialog::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // The veil hides with the dialog, but it is deleted only with it.
    if (_veil)
        _veil->hide();
}
