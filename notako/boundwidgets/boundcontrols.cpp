/*
 * Ties single Qt widgets to fields of a data source. Each bind function builds the binding for its
 * widget type and hands ownership to the source. A shared template detects a change by comparing
 * the widget's present text with the text last shown, and small subclasses supply how that text is
 * read and set. The binding leaves its address on the widget, where bindingOf finds it.
 */
#include "boundcontrols.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace Db {

namespace {

const char *const BindingProperty = "notakoBinding";

// Empty text is stored as no value, as an empty field reads back.
QVariant storedText(const QString &text) {
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// A control shows text; it is changed when the text differs from what was
// last shown or stored there, whichever way it got in.
template <typename Control> class ControlBinding : public Binding {
public:
    ControlBinding(Control *control, const QString &field)
        : Binding(field)
        , m_control(control) {
        // bindingOf reads this number back as a Binding pointer, so Binding must stay the first
        // base, at the same address.
        control->setProperty(BindingProperty,
                             QVariant::fromValue(reinterpret_cast<quintptr>(this)));
    }
    ~ControlBinding() override {
        // The widget may be destroyed first, which nulls the QPointer; if it outlives the binding,
        // a property left behind would make bindingOf return a dangling pointer.
        if (m_control)
            m_control->setProperty(BindingProperty, QVariant());
    }
    bool isChanged() const override { return m_marked || (m_control && text() != m_shown); }
    void clearChanged() override {
        m_marked = false;
        if (m_control)
            m_shown = text();
    }
    void markChanged() override { m_marked = true; }
    bool isAlive() const override { return !m_control.isNull(); }
    QVariant read() const override { return storedText(text()); }
    void show(const QVariant &value) override {
        setText(value.toString());
        // The text is read back from the control, not taken from value: a plain text edit given
        // "a\r\nb" returns "a\nb", which would otherwise count as changed at once.
        clearChanged();
    }

protected:
    virtual QString text() const = 0;
    virtual void setText(const QString &text) = 0;
    QPointer<Control> m_control;

private:
    // Starts empty, so a control that already holds text counts as changed until the first show or
    // clearChanged.
    QString m_shown;
    bool m_marked = false;
};

class LineEditBinding : public ControlBinding<QLineEdit> {
public:
    using ControlBinding::ControlBinding;
    bool isEditable() const override { return !m_control->isReadOnly() && m_control->isEnabled(); }

protected:
    QString text() const override { return m_control->text(); }
    void setText(const QString &text) override {
        m_control->setText(text);
        // setText leaves the cursor at the end, which would scroll a long text to its tail.
        m_control->setCursorPosition(0);
    }
};

class PlainTextBinding : public ControlBinding<QPlainTextEdit> {
public:
    using ControlBinding::ControlBinding;
    bool isEditable() const override { return !m_control->isReadOnly() && m_control->isEnabled(); }

protected:
    QString text() const override { return m_control->toPlainText(); }
    void setText(const QString &text) override { m_control->setPlainText(text); }
};

class LabelBinding : public ControlBinding<QLabel> {
public:
    using ControlBinding::ControlBinding;
    bool isEditable() const override { return false; }

protected:
    QString text() const override { return m_control->text(); }
    void setText(const QString &text) override { m_control->setText(text); }
};

class ComboTextBinding : public ControlBinding<QComboBox> {
public:
    using ControlBinding::ControlBinding;
    bool isEditable() const override { return m_control->isEditable() && m_control->isEnabled(); }

protected:
    QString text() const override { return m_control->currentText(); }
    // Sets the edit area alone: the text need not be in the list, and the current item stays.
    void setText(const QString &text) override { m_control->setEditText(text); }
};

} // namespace

void bindLineEdit(DataSource &source, QLineEdit *edit, const QString &field) {
    source.addBinding(std::make_unique<LineEditBinding>(edit, field));
}

void bindPlainTextEdit(DataSource &source, QPlainTextEdit *edit, const QString &field) {
    source.addBinding(std::make_unique<PlainTextBinding>(edit, field));
}

void bindLabel(DataSource &source, QLabel *label, const QString &field) {
    source.addBinding(std::make_unique<LabelBinding>(label, field));
}

void bindComboText(DataSource &source, QComboBox *combo, const QString &field) {
    source.addBinding(std::make_unique<ComboTextBinding>(combo, field));
}

Binding *bindingOf(const QObject *control) {
    const QVariant stored = control ? control->property(BindingProperty) : QVariant();
    // Setting an invalid QVariant removes a dynamic property, so an unbound control gives nullptr,
    // as a null one does.
    return stored.isValid() ? reinterpret_cast<Binding *>(stored.value<quintptr>()) : nullptr;
}

} // namespace Db
