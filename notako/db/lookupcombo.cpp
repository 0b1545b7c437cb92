#include "lookupcombo.h"

#include "datasource.h"
#include "datasourcemodel.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QListView>

namespace db {

LookupCombo::LookupCombo(const QString &name, QWidget *parent)
    : QComboBox(parent) {
    setObjectName(name);
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Completion would scan the whole list at every keystroke.
    setCompleter(nullptr);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto *list = new QListView(this);
    list->setUniformItemSizes(true); // no measuring of every row of a long list
    setView(list);
    // A picked item gives its text; the item itself does not stay current
    // (see setRowSource).
    connect(this, &QComboBox::textActivated, this, [this](const QString &picked) {
        QMetaObject::invokeMethod(
            this, [this, picked] { setTextQuietly(picked); }, Qt::QueuedConnection);
    });
}

DataSource *LookupCombo::rowSource() const {
    return m_rowSource;
}

void LookupCombo::setRowSource(DataSource *rowSource, const QString &listField,
                               const QString &lookupStatement) {
    m_rowSource = rowSource;
    m_lookupStatement = lookupStatement;
    m_model = new DataSourceModel(rowSource, this);
    m_model->setColumns({GridColumn{listField, listField}});
    const QString text = currentText();
    setModel(m_model);
    setModelColumn(0);
    setTextQuietly(text);
    // The combo's value is the text of its edit area, never a list item: an
    // item that stayed current would put its text back into the edit area
    // whenever the list's values change, over what the user typed. A new list
    // makes the combo pick its first item, and a pick makes that item current:
    // the text stays, the item does not.
    const auto keep = [this] { m_keptText = currentText(); };
    const auto restore = [this] {
        if (currentIndex() != -1 || currentText() != m_keptText)
            setTextQuietly(m_keptText);
    };
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, keep);
    connect(m_model, &QAbstractItemModel::modelReset, this, restore);
    connect(m_model, &QAbstractItemModel::rowsAboutToBeInserted, this, keep);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, restore);
}

void LookupCombo::setTextQuietly(const QString &text) {
    const bool blocked = blockSignals(true);
    setCurrentIndex(-1);
    setEditText(text);
    blockSignals(blocked);
}

void LookupCombo::lookupRefresh() {
    const QString kept = currentText();
    if (m_rowSource) {
        m_rowSource->setRecordSource(m_lookupStatement);
        if (Status status = m_rowSource->refresh(); !status)
            emit lookupFailed(status);
    }
    setTextQuietly(kept);
}

void LookupCombo::showPopup() {
    lookupRefresh();
    QComboBox::showPopup();
}

} // namespace db
