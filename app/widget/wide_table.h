#pragma once

// The wide table of the reports: a header that scrolls sideways with its body, base column
// widths stretched alike on wide windows and kept (with a sideways scroll) on narrow ones, and
// a check-box column 54 wide in front while select mode is on. Rows are drawn as cards.
//
// Model contract: column 0 is the select column (Qt::CheckStateRole); columns 1..n are the data
// columns, one per base width. A data cell may carry ActionsRole (icon buttons) instead of text;
// a row may carry SelectedRole (drawn ticked). A header section may carry SortArrowRole.

#include <QList>
#include <QPoint>
#include <QWidget>

class QAbstractItemModel;
class QHeaderView;
class QTableView;
class QTimer;
class QScrollBar;
class Spinner;

// Widths of the columns for the available width: each base width times
// max(available, sum of base widths) / sum of base widths.
QList<int> scaleColumnWidths(const QList<qreal> &baseWidths, qreal available);

class WideTable final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSelectColumnWidth = 54;
    enum Role {
        ActionsRole = Qt::UserRole + 100,   // QVariantList of QVariantMap{"id", "icon" (QIcon), "tip"}
        SelectedRole,                       // bool, on column 0
        SortArrowRole,                      // SortArrow, on a header section: drawn after its label
    };
    enum class SortArrow { None, Up, Down, Both };

    explicit WideTable(QList<qreal> baseWidths, QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model);
    void setSelectMode(bool on);
    bool selectMode() const { return _selectMode; }
    void setLoading(bool on);
    bool loading() const;
    // The table never gets less height than its header, this many rows and its sideways bar.
    void setMinimumRows(int rows);
    int minimumRows() const { return _minimumRows; }
    static int rowHeight();
    QSize minimumSizeHint() const override;

    QTableView *view() const { return _view; }
    QHeaderView *header() const;
    QScrollBar *horizontalScrollBar() const;
    // Current width of a data column (index without the select column).
    int columnWidth(int dataColumn) const;
    // Where a row's action button sits, in view-port coordinates; empty when there is none.
    QRect actionRect(int row, int dataColumn, const QString &actionId) const;

signals:
    void headerClicked(int dataColumn);
    void headerMenuRequested(int dataColumn, QPoint globalPos);   // right click or long press
    void rowClicked(int row);
    void actionTriggered(int row, const QString &actionId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void relayout();

    QList<qreal> _base;
    bool _selectMode = false;
    int _minimumRows = 0;
    QTableView *_view = nullptr;
    Spinner *_spinner = nullptr;
    QTimer *_longPress = nullptr;
    int _pressedSection = -1;
    bool _swallowClick = false;
};
