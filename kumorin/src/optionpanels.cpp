/*
 * Builds the option forms of the reports and turns the state of their widgets into ReportOptions.
 * An edit emits changed, and fill reads the widgets afresh whenever it is called, so the panels
 * keep no second copy of the choices. Lists that come from the database are refilled with their
 * signals blocked, so that the refilling does not pass for an edit. Positions in the filter and
 * sort boxes double as enum values, so the order of the items matters.
 */
#include "optionpanels.h"

#include "rankingreport.h"
#include "snapshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kumorin {

namespace {
// The column of 音楽コレクション behind each choice of the filter.
const char *const FilterColumns[] = {nullptr, "ジャンル", "アーティスト名", "収録メディア",
                                     "substr(購入日, 1, 4)"};

// Giving the panel to the constructor installs the layout and makes the panel its owner, so
// callers only add rows.
QFormLayout *formOf(QWidget *panel) {
    auto *form = new QFormLayout(panel);
    form->setContentsMargins(0, 0, 0, 0);
    return form;
}
} // namespace

SelectionPanel::SelectionPanel(const QString &databasePath, QWidget *parent)
    : OptionsPanel(parent)
    , m_databasePath(databasePath) {
    auto *form = formOf(this);
    m_filter = new QComboBox(this);
    m_filter->setObjectName(u"filter"_s);
    // An item's position is cast back to the enum in fill and also indexes FilterColumns. A new
    // filter therefore needs this bound, the enum and that array changed together.
    for (int f = 0; f < 5; ++f)
        m_filter->addItem(filterTitle(AlbumSelection::Filter(f)));
    m_value = new QComboBox(this);
    m_value->setObjectName(u"filterValue"_s);
    m_value->setEditable(true);
    m_value->setEnabled(false);
    // A typed value may be one the list lacks; NoInsert keeps Enter from adding it as an item.
    m_value->setInsertPolicy(QComboBox::NoInsert);
    m_sort = new QComboBox(this);
    m_sort->setObjectName(u"sort"_s);
    for (int s = 0; s < 5; ++s)
        m_sort->addItem(sortTitle(AlbumSelection::Sort(s)));
    form->addRow(u"絞り込み"_s, m_filter);
    form->addRow(u"値"_s, m_value);
    form->addRow(u"並び順"_s, m_sort);
    auto *columns = new QGroupBox(u"表示する列"_s, this);
    auto *grid = new QGridLayout(columns);
    const QList<int> shown = ReportOptions().columns;
    for (int c = 0; c < albumColumns().size(); ++c) {
        auto *box = new QCheckBox(albumColumns()[c], columns);
        box->setObjectName(u"column%1"_s.arg(c));
        box->setChecked(shown.contains(c));
        // Two boxes to a line: column 5 goes to grid row 2, second place.
        grid->addWidget(box, c / 2, c % 2);
        m_columns << box;
        connect(box, &QCheckBox::toggled, this, &OptionsPanel::changed);
    }
    form->addRow(columns);
    // Connected after the items are in, because the first addItem already moves the index from -1
    // to 0. The values are renewed before changed goes out, so a listener that calls fill at once
    // does not get the old filter's value with the new filter.
    connect(m_filter, &QComboBox::currentIndexChanged, this, [this] {
        offerFilterValues();
        emit changed();
    });
    connect(m_value, &QComboBox::currentTextChanged, this, &OptionsPanel::changed);
    connect(m_sort, &QComboBox::currentIndexChanged, this, &OptionsPanel::changed);
}

void SelectionPanel::fill(ReportOptions &options) const {
    options.selection.filter = AlbumSelection::Filter(m_filter->currentIndex());
    options.selection.value = m_value->currentText();
    options.selection.sort = AlbumSelection::Sort(m_sort->currentIndex());
    // Rebuilt from nothing in the order of the boxes, so the column numbers ascend; with no box
    // ticked the list is empty.
    options.columns.clear();
    for (int c = 0; c < m_columns.size(); ++c) {
        if (m_columns[c]->isChecked())
            options.columns << c;
    }
}

void SelectionPanel::offerFilterValues() {
    const int filter = m_filter->currentIndex();
    // Holds until every return below. Clearing and refilling would otherwise emit changed several
    // times; the caller emits it once afterwards.
    const QSignalBlocker quiet(m_value);
    m_value->clear();
    m_value->setEnabled(filter > 0);
    if (filter == 0)
        return;
    QString error;
    const std::unique_ptr<Snapshot> db = Snapshot::open(m_databasePath, &error);
    // With no database the box stays enabled and empty, and a value can still be typed.
    if (!db)
        return;
    const QString column = QString::fromUtf8(FilterColumns[filter]);
    // A column name cannot be bound as a parameter, so it is joined in; it comes from the fixed
    // table above, not from the user. Filter 0, whose entry is null, has already returned. NULL
    // never satisfies <>, so albums without a value add no entry.
    Query values = db->query(u"SELECT DISTINCT "_s + column + u" FROM 音楽コレクション WHERE "_s +
                             column + u" <> '' ORDER BY 1"_s);
    QStringList texts;
    while (values.next())
        texts << values.text(0);
    m_value->addItems(texts);
}

// The selection panel is borrowed, not owned: fill calls through the pointer, so that panel has to
// be alive whenever fill runs.
AlbumPanel::AlbumPanel(const SelectionPanel *selection, QWidget *parent)
    : OptionsPanel(parent)
    , m_selection(selection) {
    auto *form = formOf(this);
    m_one = new QRadioButton(u"アルバムID"_s, this);
    m_one->setObjectName(u"oneAlbum"_s);
    m_one->setChecked(true);
    m_album = new QSpinBox(this);
    m_album->setObjectName(u"album"_s);
    m_album->setRange(1, 999999999);
    // Radio buttons with the same parent exclude each other, so this one needs no member or
    // connection: it is on exactly when m_one is off, and m_one's toggled signal reports both
    // directions.
    auto *all = new QRadioButton(u"音楽コレクション一覧のアルバムすべて（1 枚 1 ページ）"_s, this);
    all->setObjectName(u"allAlbums"_s);
    form->addRow(m_one, m_album);
    form->addRow(all);
    connect(m_one, &QRadioButton::toggled, this, &OptionsPanel::changed);
    connect(m_album, &QSpinBox::valueChanged, this, &OptionsPanel::changed);
    // The list's filter and order matter here only while all its albums are shown, so its changes
    // are passed on only then.
    connect(selection, &OptionsPanel::changed, this, [this] {
        if (!m_one->isChecked())
            emit changed();
    });
}

void AlbumPanel::fill(ReportOptions &options) const {
    m_selection->fill(options);
    // 0 stands for every album of the list. It cannot clash with a chosen ID, because the spin box
    // starts at 1.
    options.album = m_one->isChecked() ? m_album->value() : 0;
}

RankingPanel::RankingPanel(QWidget *parent)
    : OptionsPanel(parent) {
    auto *form = formOf(this);
    m_period = new QComboBox(this);
    m_period->setObjectName(u"period"_s);
    // The key is stored as item data beside the title. fill reads the data, so a title may be
    // worded differently from its key. This entry serves until offerValues brings the database's
    // periods.
    m_period->addItem(u"総合"_s, u"総合"_s);
    m_top = new QComboBox(this);
    m_top->setObjectName(u"top"_s);
    m_top->addItems({u"10"_s, u"100"_s, u"1000"_s});
    form->addRow(u"期間（日付ID）"_s, m_period);
    form->addRow(u"上位"_s, m_top);
    connect(m_period, &QComboBox::currentIndexChanged, this, &OptionsPanel::changed);
    connect(m_top, &QComboBox::currentIndexChanged, this, &OptionsPanel::changed);
}

void RankingPanel::fill(ReportOptions &options) const {
    options.period = m_period->currentData().toString();
    options.top = m_top->currentText().toInt();
}

void RankingPanel::offerValues(Snapshot &db) {
    const QSignalBlocker quiet(m_period);
    // Read before clear, which drops the current item and its data. A period that is gone makes
    // findData return -1, and qMax then falls back to the first entry.
    const QString chosen = m_period->currentData().toString();
    m_period->clear();
    for (const QString &key : rankingPeriods(db))
        m_period->addItem(periodTitle(key), key);
    m_period->setCurrentIndex(qMax(0, m_period->findData(chosen)));
}

HistoryPanel::HistoryPanel(QWidget *parent)
    : OptionsPanel(parent) {
    auto *form = formOf(this);
    const QDate today = QDate::currentDate();
    m_from = new QDateEdit(QDate(today.year(), 1, 1), this);
    m_from->setObjectName(u"from"_s);
    m_to = new QDateEdit(today, this);
    m_to->setObjectName(u"to"_s);
    for (QDateEdit *edit : {m_from, m_to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(u"yyyy年M月d日"_s);
        connect(edit, &QDateEdit::dateChanged, this, &OptionsPanel::changed);
    }
    form->addRow(u"この日から"_s, m_from);
    form->addRow(u"この日まで"_s, m_to);
}

// The two dates are independent of each other. With a start after the end, HistoryReport counts no
// rows and prints its remark.
void HistoryPanel::fill(ReportOptions &options) const {
    options.from = m_from->date();
    options.to = m_to->date();
}

StatisticsPanel::StatisticsPanel(QWidget *parent)
    : OptionsPanel(parent) {
    auto *form = formOf(this);
    m_year = new QComboBox(this);
    m_year->setObjectName(u"year"_s);
    form->addRow(u"月別と年間まとめの年"_s, m_year);
    connect(m_year, &QComboBox::currentIndexChanged, this, &OptionsPanel::changed);
}

void StatisticsPanel::fill(ReportOptions &options) const {
    // Takes the number off the front of the item: "2024年" gives 2024. An empty box would give 0.
    options.year = m_year->currentText().left(4).toInt();
}

void StatisticsPanel::offerValues(Snapshot &db) {
    const QSignalBlocker quiet(m_year);
    m_year->clear();
    // The years from the log's first day to its last, newest first.
    Query span = db.query("SELECT substr(MIN(日付), 1, 4), substr(MAX(日付), 1, 4) FROM 視聴日");
    // MIN and MAX over an empty table still return one row, holding NULL, so next alone does not
    // show that there are days.
    if (span.next() && !span.isNull(0)) {
        const int first = span.text(0).toInt(), last = span.text(1).toInt();
        // Text that is not a number becomes 0 and offers no years. The last test caps the list at
        // 200: a first year of 201 and a last of 2024 give 2024 down to 1825.
        for (int year = last; first > 0 && year >= first && year > last - 200; --year)
            m_year->addItem(QString::number(year) + u"年"_s);
    }
    // Keeps at least one item in the box, so that fill finds a year even when the log is empty.
    if (m_year->count() == 0)
        m_year->addItem(QString::number(QDate::currentDate().year()) + u"年"_s);
}

} // namespace kumorin
