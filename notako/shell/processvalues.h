#pragma once

#include <QString>

#include <optional>

// The few values that NOTAKO's forms share for the whole run. Forms hand data to
// each other only through the database, these values, and a few named controls.
namespace ProcessValues {

// A number that can also hold "no value": it then compares as 0 and converts to
// empty text, which is what the forms that read it rely on.
class OptionalNumber {
public:
    OptionalNumber() = default;
    OptionalNumber &operator=(qint64 value) {
        m_value = value;
        return *this;
    }
    bool hasValue() const { return m_value.has_value(); }
    qint64 toNumber() const { return m_value.value_or(0); }
    QString toText() const { return m_value ? QString::number(*m_value) : QString(); }
    bool operator==(qint64 other) const { return m_value && *m_value == other; }
    bool operator!=(qint64 other) const { return !(*this == other); }
    void clear() { m_value.reset(); }

private:
    std::optional<qint64> m_value;
};

// Fixed by the start-up routine.
extern QString AppDir;
extern QString DatabasePath;
extern QString BackupDir;
extern QString HelpFilePath;

// Handed between forms.
extern OptionalNumber SelectedAlbumId;
extern QString SelectedAlbumTitle;
extern QString SelectedArtistName;
extern OptionalNumber TrackFormClosed;

// Back to the state before start-up: every value unset. For tests.
void resetAll();

} // namespace ProcessValues
