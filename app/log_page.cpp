#include "log_page.h"

#include "log_page_list.h"
#include "service/session.h"
#include "widget/navigator.h"
#include "widget/page_frame.h"
#include "widget/spinner.h"
#include "widget/theme.h"
#include "widget/title_bar.h"

#include "backend/table_stream.h"

#include <QDebug>
#include <QGridLayout>
#include <QPointer>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"log_aktivitas"_s;

void logFailure(const QString &error)
{
    qDebug().noquote() << u"\u274C Gagal mengambil log: "_s + error;
}

} // namespace

LogPage::LogPage(Backend &db, QWidget *parent) : QWidget(parent), _db(db)
{
    // The business and the live feed's socket are asked for before the screen is built: the
    // answer comes meanwhile, so the live list opens at the first turn of the event loop instead
    // of behind the first frame.
    std::optional<BusinessAsk> business;
    if (_db.auth().currentUser()) {
        _db.realtime().prepare();
        business.emplace(profileBusinessId(_db));
    }
    _buildScreen();
    _setLoading(true);
    _load(std::move(business));   // not awaited: the spinner shows meanwhile
}

LogPage::~LogPage() = default;

void LogPage::_buildScreen()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 0, 16, 12);
    _stack = new QStackedWidget(body);
    column->addWidget(_stack);

    auto *spinnerBox = new QWidget(_stack);
    auto *centre = new QGridLayout(spinnerBox);
    centre->addWidget(new Spinner(36, theme::primary(), spinnerBox), 0, 0, Qt::AlignCenter);
    _stack->addWidget(spinnerBox);

    _list = new LogListView(_stack);
    _stack->addWidget(_list);

    auto *frame = new PageFrame(u"Log Aktivitas"_s, body, this, true, 0.10);
    TitleBar *bar = frame->titleBar();
    bar->setBackVisible(true);
    _refreshButton = bar->addAction(AppIcon::Refresh, u"Refresh"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);

    connect(bar, &TitleBar::backRequested, this, [this] {
        if (Navigator *nav = Navigator::of(this))
            nav->pop();
    });
    connect(_refreshButton, &QToolButton::clicked, this, &LogPage::_refresh);
    connect(_list, &LogListView::refreshRequested, this, &LogPage::_refresh);
    auto *f5 = new QShortcut(QKeySequence::Refresh, this);
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &LogPage::_refresh);
    _applyCompact();
}

void LogPage::_setLoading(bool loading)
{
    _loading = loading;
    _stack->setCurrentIndex(loading ? 0 : 1);
    _refreshButton->setEnabled(!loading);
}

QJsonArray LogPage::rows() const
{
    return _stream ? _stream->rows() : QJsonArray();
}

void LogPage::_refresh()
{
    if (!_loading)
        fetchLogs();
}

QCoro::Task<> LogPage::fetchLogs()
{
    return _load(std::nullopt);
}

QCoro::Task<> LogPage::_load(std::optional<BusinessAsk> business)
{
    _setLoading(true);
    QPointer self(this);
    try {
        if (!_db.auth().currentUser())
            throw std::runtime_error("User belum login");
        if (_stream) {
            co_await _stream->reload();   // its answer reaches the list through rowsReset
            if (self)
                _setLoading(false);
            co_return;
        }
        // The live list joins its channel once the business is known: the socket opens meanwhile.
        if (!business) {
            _db.realtime().prepare();
            business.emplace(profileBusinessId(_db));
        }
        const std::optional<QString> idUsaha = co_await std::move(*business);
        if (!self)
            co_return;
        if (!idUsaha || idUsaha->isEmpty())
            throw std::runtime_error("Profil tidak punya id_usaha");
        _openStream(*idUsaha);   // the load ends with the stream's first read
    } catch (const std::exception &e) {
        logFailure(QString::fromUtf8(e.what()));
        if (self)
            _setLoading(false);
    }
}

void LogPage::_openStream(const QString &idUsaha)
{
    _stream = _db.stream(kTable, {u"id"_s});
    _streamReady = false;
    _stream->eq(u"id_usaha"_s, idUsaha).order(u"waktu"_s, false);
    TableStream *stream = _stream.get();
    connect(stream, &TableStream::rowsReset, this, [this, stream] {
        // Behind the spinner the list keeps the size it last had (none at first): give it the size
        // it will show at, so the cards are measured once, at their width.
        if (!_list->isVisible())
            _list->setGeometry(_stack->contentsRect());
        _list->setRows(stream->orderedRows());
        if (!_streamReady && _loading) {
            // The newest rows show while the rest of the first read comes. A frame waits behind
            // every event of higher priority, and the later pages' answers are such events: draw
            // this one now.
            _setLoading(false);
            repaint();
        }
    });
    connect(stream, &TableStream::rowsAppended, this,
            [this, stream](int first) { _list->appendRows(stream->orderedRows(), first); });
    connect(stream, &TableStream::rowsEdited, _list, &LogListView::applyEdits);
    connect(stream, &TableStream::readEnded, this, [this](const QString &error) {
        if (!_streamReady)
            _onFirstRead(error);
    });
    // The client rejoins by itself; the list stays as it is meanwhile. A load's failure has its own line.
    connect(stream, &TableStream::failed, this, [this](const QString &message) {
        if (_streamReady && !_loading)
            qDebug().noquote() << u"\u274C Log langsung terputus: "_s + message;
    });
    _stream->start();
}

// The first read is the page's first load: without it there is no live list to keep.
void LogPage::_onFirstRead(const QString &error)
{
    if (error.isEmpty()) {
        _streamReady = true;
    } else {
        logFailure(error);
        _list->setRows(QList<QJsonObject>());   // a part of the log, not kept live, would pass for all of it
        _stream->disconnect(this);
        _stream.release()->deleteLater();   // inside its own signal: it goes once that returns
    }
    _setLoading(false);
}

void LogPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _applyCompact();
}

void LogPage::_applyCompact()
{
    _list->tileDelegate()->setCompact(log_tile::isCompact(window()->width()));
}
