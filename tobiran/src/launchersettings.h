#pragma once

#include <QString>

namespace tobiran {

// The two values the launcher keeps, under application "DOR_AVA", section "Startup".
QString passwordValueName(); // "KAGINO"
QString programValueName();  // "DIR"
QString notSetText();        // "ERROR", what a missing value reads as

// Reads a value; a missing one reads as "ERROR".
QString readSetting(const QString &name);
// Writes a value as text; false when it could not be stored.
bool writeSetting(const QString &name, const QString &value);
// Where the values live: the settings file, or the registry key on Windows.
QString settingsLocation();

} // namespace tobiran
