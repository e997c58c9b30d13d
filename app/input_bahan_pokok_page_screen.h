#pragma once
// The purchase input's screen: the unsaved-changes banner, the date and search card with the save
// button, the category field, and one collapsible section per category. It shows what the page
// hands it and reports what the user does; it decides nothing about the data.

#include "model/bahan_pokok_entry.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

class KategoriSection;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class SaveButton;

class BahanPokokScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BahanPokokScreen)
public:
    explicit BahanPokokScreen(QWidget *parent = nullptr);

    void setDate(const QDate &tanggal);
    void setSaving(bool saving);
    void showBanner(const QString &text);   // fades in
    void hideBanner();
    bool isBannerShown() const;

    // Sections and cards follow items in place; the live search is applied again.
    void syncItems(const bahan_pokok_entry::Items &items);
    // The applied query: highlights, the results pill, and which sections are open.
    void applyQuery(const QString &query, int matchCount, const QSet<QString> &expanded);
    QString liveQuery() const;   // the search text, trimmed, lower case

    QString jenisText() const;
    void clearJenis();
    // Scrolls the category's section to `alignment` of the viewport's height.
    void scrollToSection(const QString &jenis, qreal alignment, int durationMs);

    KategoriSection *section(const QString &jenis) const { return _sections.value(jenis); }
    QList<KategoriSection *> sectionsInOrder() const;
    QLineEdit *searchField() const { return _search; }
    QLineEdit *jenisField() const { return _jenis; }
    QPushButton *tambahJenisButton() const { return _tambahJenis; }
    QPushButton *datePill() const { return _datePill; }
    SaveButton *saveButton() const { return _save; }
    QLabel *resultsPill() const { return _results; }
    QPushButton *jumpButton() const { return _jump; }
    QWidget *noResultBox() const { return _noResult; }
    QFrame *banner() const { return _banner; }
    QScrollArea *scrollArea() const { return _scroll; }

signals:
    void datePickRequested();
    void saveRequested();
    void addJenisRequested();
    void jenisTyped();
    void searchEdited(const QString &text);
    void jumpRequested();
    void sectionOpenedByHand(const QString &jenis, bool open);
    void addBarangRequested(const QString &jenis);
    void hapusJenisRequested(const QString &jenis);
    void hapusBarangRequested(const QString &jenis, int position);
    void rowEdited(const QString &jenis, int position, const bahan_pokok_entry::ItemRow &row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_buildSearchCard();
    QWidget *_buildKategoriCard();
    QWidget *_buildBanner();
    KategoriSection *_makeSection(const QString &jenis);
    void _applyLive();

    QScrollArea *_scroll = nullptr;
    QFrame *_banner = nullptr;
    QLabel *_bannerText = nullptr;
    QWidget *_searchCard = nullptr;
    QPushButton *_datePill = nullptr;
    QLineEdit *_search = nullptr;
    QWidget *_resultsRow = nullptr;
    QLabel *_results = nullptr;
    QPushButton *_jump = nullptr;
    SaveButton *_save = nullptr;
    QLineEdit *_jenis = nullptr;
    QPushButton *_tambahJenis = nullptr;
    QVBoxLayout *_sectionsLayout = nullptr;
    QWidget *_noResult = nullptr;
    QHash<QString, KategoriSection *> _sections;
    QStringList _order;
    QString _appliedQuery;
    QString _lastLive;
    QSet<QString> _expanded;
};
