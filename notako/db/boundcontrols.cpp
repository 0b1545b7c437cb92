/*
 * Ties Qt widgets to fields of a DataSource. Each bind function hands the source a binding that
 * shows a value in its widget, reads it back and remembers whether the user changed it. Showing a
 * value clears that mark, so only later edits count. The widget carries the address of its binding
 * in a dynamic property, through which bindingOf finds it.
 */
#include "boundcontrols.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace db {

namespace {

const char *const BindingProperty = "notakoBinding";

// Empty text is stored as no value, as an empty field reads back.
QVariant storedText(const QString &text) {
    // Both "" and a null therefore read back as a null QVariant.
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Shared part of the bindings. The widget is not owned and may be destroyed first, so show() and
// read() may be called only while isAlive() is true.
template <typename Control> class ControlBinding : public Binding {
public:
    ControlBinding(Control *control, const QString &field)
        : Binding(field)
        , m_control(control) {
        // bindingOf casts this number straight to Binding *, so Binding must remain the first base
        // class for the address to fit.
        control->setProperty(BindingProperty,
                             QVariant::fromValue(reinterpret_cast<quintptr>(this)));
    }
    ~ControlBinding() override {
        // The QPointer is null once the widget is gone; otherwise the property is cleared, so
        // bindingOf can't return a deleted binding.
        if (m_control)
            m_control->setProperty(BindingProperty, QVariant());
    }
    bool isChanged() const override { return m_changed; }
    void clearChanged() override { m_changed = false; }
    void markChanged() override { m_changed = true; }
    bool isAlive() const override { return !m_control.isNull(); }

protected:
    QPointer<Control> m_control;
    bool m_changed = false;
    bool m_showing = false; // set while the binding itself writes the control
};

class LineEditBinding : public ControlBinding<QLineEdit> {
public:
    LineEditBinding(QLineEdit *edit, const QString &field)
        : ControlBinding(edit, field) {
        // textEdited is emitted for the user's typing but not for setText, so show() needs no
        // guard here.
        QObject::connect(edit, &QLineEdit::textEdited, edit, [this] { m_changed = true; });
    }
    void show(const QVariant &value) override {
        m_control->setText(value.toString());
        // setText leaves the cursor at the end, which would scroll a long value out of view at its
        // start.
        m_control->setCursorPosition(0);
        m_changed = false;
    }
    QVariant read() const override { return storedText(m_control->text()); }
};

class PlainTextBinding : public ControlBinding<QPlainTextEdit> {
public:
    PlainTextBinding(QPlainTextEdit *edit, const QString &field)
        : ControlBinding(edit, field) {
        // textChanged also fires for setPlainText, so m_showing keeps a value being shown from
        // counting as an edit.
        QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [this] {
            if (!m_showing)
                m_changed = true;
        });
    }
    void show(const QVariant &value) override {
        m_showing = true;
        m_control->setPlainText(value.toString());
        m_showing = false;
        m_changed = false;
    }
    QVariant read() const override { return storedText(m_control->toPlainText()); }
};

// A label takes no typing, so it counts as changed only after markChanged().
class LabelBinding : public ControlBinding<QLabel> {
public:
    using ControlBinding::ControlBinding;
    void show(const QVariant &value) override {
        m_control->setText(value.toString());
        m_changed = false;
    }
    QVariant read() const override { return storedText(m_control->text()); }
};

class ComboTextBinding : public ControlBinding<QComboBox> {
public:
    ComboTextBinding(QComboBox *combo, const QString &field)
        : ControlBinding(combo, field) {
        QObject::connect(combo, &QComboBox::textActivated, combo, [this] { m_changed = true; });
        // Only an editable combo box has a line edit. Choosing an entry and typing arrive as
        // separate signals, and both count as changes.
        if (QLineEdit *edit = combo->lineEdit())
            QObject::connect(edit, &QLineEdit::textEdited, combo, [this] { m_changed = true; });
    }
    void show(const QVariant &value) override {
        m_showing = true;
        m_control->setEditText(value.toString());
        m_showing = false;
        m_changed = false;
    }
    QVariant read() const override { return storedText(m_control->currentText()); }
};

} // namespace

// The source takes ownership of the binding, here and in the functions below; the widget stays
// with its own owner.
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

// Returns null for a null control and for one that has no binding.
Binding *bindingOf(const QObject *control) {
    const QVariant stored = control ? control->property(BindingProperty) : QVariant();
    return stored.isValid() ? reinterpret_cast<Binding *>(stored.value<quintptr>()) : nullptr;
}

} // namespace db
