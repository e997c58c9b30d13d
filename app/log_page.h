#pragma once
// The business's activity log, newest first, kept live while the page is open.

#include "backend/backend.h"
#include "model/log_tile.h"

#include <QJsonArray>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class LogListView;
class QStackedWidget;
class QToolButton;
class TableStream;

class LogPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogPage)
public:
    explicit LogPage(Backend &db = Backend::instance(), QWidget *parent = nullptr);
    ~LogPage() override;   // leaves the live stream

    // Loads the business's rows: the first time by opening the live stream, whose first read
    // serves the list; later (the refresh) by the stream reading again. Never fails: a failure
    // writes the console line and keeps the rows.
    QCoro::Task<> fetchLogs();

    // What the screen shows, for the tests.
    bool loading() const { return _loading; }
    QJsonArray rows() const;
    bool streaming() const { return _stream && _streamReady; }
    LogListView *list() const { return _list; }
    QToolButton *refreshButton() const { return _refreshButton; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    using BusinessAsk = QCoro::Task<std::optional<QString>>;
    // fetchLogs, with the business already asked for (on opening) or not.
    QCoro::Task<> _load(std::optional<BusinessAsk> business);
    void _buildScreen();
    void _setLoading(bool loading);
    void _openStream(const QString &idUsaha);
    void _onFirstRead(const QString &error);
    void _refresh();   // a refresh the user asked for; none while a load runs
    void _applyCompact();

    Backend &_db;
    bool _loading = true;
    std::unique_ptr<TableStream> _stream;
    bool _streamReady = false;   // its first read succeeded
    QStackedWidget *_stack = nullptr;
    LogListView *_list = nullptr;
    QToolButton *_refreshButton = nullptr;
};
