#pragma once

// The stock page's screen: the date, search and save card, the category card and the table card.
// It shows what the page tells it and reports what the user asks for; the page decides.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class DatePill;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class SaveButton;
class StokTableModel;
class WideTable;

class InputPBPScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InputPBPScreen)
public:
    explicit InputPBPScreen(StokTableModel *model, QWidget *parent = nullptr);

    void setDateText(const QString &text);
    // The drop-down's entries and the entry shown (none: the hint "Pilih Kategori").
    void setCategories(const QStringList &entries, const std::optional<QString> &selected);
    void setSaving(bool saving);
    void setLoading(bool loading);

    DatePill *datePill() const { return _datePill; }
    QPushButton *pickButton() const { return _pick; }
    QPushButton *clearButton() const { return _clear; }
    QPushButton *laporanButton() const { return _laporan; }
    QPushButton *presetButton(const QString &key) const;
    QLineEdit *searchField() const { return _search; }
    QComboBox *kategoriBox() const { return _kategori; }
    SaveButton *saveButton() const { return _save; }
    WideTable *table() const { return _table; }

signals:
    void pickDateRequested();
    void clearDateRequested();
    void laporanRequested();
    void presetChosen(const QString &key);
    void searchChanged(const QString &query);   // trimmed, lower case
    void kategoriChosen(const QString &kategori);
    void saveRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_dateAndSearchCard();
    QWidget *_kategoriCard();
    QWidget *_tableCard(StokTableModel *model);
    void _arrangeDateCard();   // the save button's width and the buttons' lines follow the card's width

    DatePill *_datePill = nullptr;
    QPushButton *_pick = nullptr;
    QPushButton *_clear = nullptr;
    QPushButton *_laporan = nullptr;
    QLineEdit *_search = nullptr;
    QComboBox *_kategori = nullptr;
    SaveButton *_save = nullptr;
    QWidget *_dateCard = nullptr;
    QGridLayout *_buttons = nullptr;
    WideTable *_table = nullptr;
};
