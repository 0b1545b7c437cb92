#pragma once

#include <QString>

#include <optional>

namespace tobiran {

// The two values the launcher keeps, under application "DOR_AVA", section "Startup".
QString passwordValueName(); // "KAGINO"
QString programValueName();  // "DIR"
QString notSetText();        // "ERROR", what a missing value reads as

// Reads a value; a missing one reads as "ERROR". A value that is there but holds no text (a
// list, bytes or an object, as only a hand-edited or damaged file has) reads as nothing.
std::optional<QString> readSetting(const QString &name);
// Writes a value as text and reads it back: true exactly when the value now stored is this
// text. A settings file that is a symbolic link is never written through: it is refused.
bool writeSetting(const QString &name, const QString &value);
// Where the values live: the settings file, or the registry key on Windows.
QString settingsLocation();

} // namespace tobiran
