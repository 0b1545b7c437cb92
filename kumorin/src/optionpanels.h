#pragma once

#include "reportoptions.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QRadioButton;
class QSpinBox;

namespace kumorin {

class Snapshot;

// The few options of one report, under the list of reports. Each panel
// writes its choices into ReportOptions and says when they change.
class OptionsPanel : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void fill(ReportOptions &options) const = 0;
    // Offers the values the database holds (genres, periods, years).
    virtual void offerValues(Snapshot &) {}
signals:
    void changed();
};

// Which albums, in which order: the collection list's choice, which the
// album details follow when they show every album of the list.
class SelectionPanel : public OptionsPanel {
    Q_OBJECT
public:
    explicit SelectionPanel(const QString &databasePath, QWidget *parent = nullptr);
    void fill(ReportOptions &options) const override;

private:
    void offerFilterValues();
    QString m_databasePath;
    QComboBox *m_filter, *m_value, *m_sort;
    QList<QCheckBox *> m_columns;
};

class AlbumPanel : public OptionsPanel {
    Q_OBJECT
public:
    AlbumPanel(const SelectionPanel *selection, QWidget *parent = nullptr);
    void fill(ReportOptions &options) const override;

private:
    const SelectionPanel *m_selection;
    QRadioButton *m_one;
    QSpinBox *m_album;
};

class RankingPanel : public OptionsPanel {
    Q_OBJECT
public:
    explicit RankingPanel(QWidget *parent = nullptr);
    void fill(ReportOptions &options) const override;
    void offerValues(Snapshot &db) override;

private:
    QComboBox *m_period, *m_top;
};

class HistoryPanel : public OptionsPanel {
    Q_OBJECT
public:
    explicit HistoryPanel(QWidget *parent = nullptr);
    void fill(ReportOptions &options) const override;

private:
    QDateEdit *m_from, *m_to;
};

class StatisticsPanel : public OptionsPanel {
    Q_OBJECT
public:
    explicit StatisticsPanel(QWidget *parent = nullptr);
    void fill(ReportOptions &options) const override;
    void offerValues(Snapshot &db) override;

private:
    QComboBox *m_year;
};

} // namespace kumorin
