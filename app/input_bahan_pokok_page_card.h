#pragma once
// The purchase input's item card and its collapsible category section. A section keeps one card per
// row of its category; a search hides cards, it never rebuilds them.

#include "model/bahan_pokok_entry.h"

#include <QFrame>
#include <QList>
#include <QString>

class MoneyField;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

class BahanPokokCard final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BahanPokokCard)
public:
    explicit BahanPokokCard(const bahan_pokok_entry::ItemRow &row, QWidget *parent = nullptr);

    const bahan_pokok_entry::ItemRow &row() const { return _row; }
    // Shows row, touching only the fields whose text differs (focus and caret stay).
    void setRow(const bahan_pokok_entry::ItemRow &row);
    void setHighlighted(bool on);
    bool isHighlighted() const { return _highlighted; }

    QLineEdit *idField() const { return _id; }
    QLineEdit *namaField() const { return _nama; }
    QLineEdit *jumlahField() const { return _jumlah; }
    QLineEdit *satuanField() const { return _satuan; }
    MoneyField *hargaField() const { return _harga; }
    QToolButton *deleteButton() const { return _delete; }

signals:
    void edited(const bahan_pokok_entry::ItemRow &row);   // typed into; row.edited is set
    void deleteRequested();

private:
    void _typed();
    void _restyle();

    bahan_pokok_entry::ItemRow _row;
    bool _highlighted = false;
    QLineEdit *_id;
    QLineEdit *_nama;
    QLineEdit *_jumlah;
    QLineEdit *_satuan;
    MoneyField *_harga;
    QToolButton *_delete;
};

class KategoriSection final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KategoriSection)
public:
    explicit KategoriSection(QString jenis, QWidget *parent = nullptr);

    const QString &jenis() const { return _jenis; }
    // Makes the cards follow rows: in place when the IDs are the same in the same order, else anew.
    void syncRows(const QList<bahan_pokok_entry::ItemRow> &rows);
    // The live query: hides the cards that do not match (in search mode) and answers how many match.
    int showMatching(const QString &liveQuery);
    // The applied query: the teal border of the matching cards.
    void highlight(const QString &query);
    void setOpen(bool open);
    bool isOpen() const { return _open; }

    const QList<BahanPokokCard *> &cards() const { return _cards; }
    QToolButton *addButton() const { return _add; }
    QToolButton *deleteButton() const { return _delete; }
    QPushButton *tambahBarangButton() const { return _tambahBarang; }
    QLabel *countPill() const { return _pill; }

signals:
    void openedByHand(bool open);
    void addRequested();
    void deleteRequested();
    void rowEdited(int position, const bahan_pokok_entry::ItemRow &row);
    void rowDeleteRequested(int position);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _rebuild(const QList<bahan_pokok_entry::ItemRow> &rows);
    int _positionOf(const BahanPokokCard *card) const;

    const QString _jenis;
    bool _open = false;
    QWidget *_head;
    QLabel *_pill;
    QToolButton *_add;
    QToolButton *_delete;
    QWidget *_body;
    QVBoxLayout *_cardsLayout;
    QPushButton *_tambahBarang;
    QList<BahanPokokCard *> _cards;
};
