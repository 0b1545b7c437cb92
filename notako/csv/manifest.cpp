/*
 * Turns the list of an export's files into JSON and back, and checks a file on disk against its
 * entry. An import reads the manifest first, looks up each table's file in it, then compares size
 * and SHA-256 before the database is touched. The row count is left to the importer, which knows
 * it only after reading the rows.
 */
#include "manifest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace CsvTool {

namespace {
const auto Format = u"notako-csv"_s;
// Written by manifestText and required exactly by readManifest, so a raised number makes manifests
// with the earlier one unreadable.
constexpr int Version = 1;
} // namespace

// The result points into files, so it holds only while that vector is unchanged; with duplicate
// names the first entry wins.
const ManifestEntry *Manifest::find(const QString &fileName) const {
    for (const ManifestEntry &entry : files) {
        if (entry.fileName == fileName)
            return &entry;
    }
    return nullptr;
}

QString manifestFileName() {
    return u"manifest.json"_s;
}

QByteArray manifestText(const Manifest &manifest) {
    QJsonArray files;
    for (const ManifestEntry &entry : manifest.files)
        files.append(QJsonObject{{u"name"_s, entry.fileName},
                                 {u"rows"_s, entry.rows},
                                 {u"bytes"_s, entry.bytes},
                                 {u"sha256"_s, QString::fromLatin1(entry.sha256)}});
    return QJsonDocument(
               QJsonObject{{u"format"_s, Format}, {u"version"_s, Version}, {u"files"_s, files}})
        .toJson();
}

// False has two meanings: with an empty error there is no manifest, with a text there is one that
// cannot be used, so callers must look at the error too. Entries are appended: pass an empty
// manifest.
bool readManifest(const QString &folder, Manifest *manifest, QString *error) {
    const QString path = QDir(folder).filePath(manifestFileName());
    error->clear();
    QFile file(path);
    if (!file.exists())
        return false;
    const auto unreadable = [&](const QString &why) {
        *error = u"%1 が読めません（%2）。書き出し直して下さい。"_s.arg(path, why);
        return false;
    };
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(file.errorString());
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.read(1 << 20), &parseError);
    const QJsonObject root = document.object();
    if (parseError.error != QJsonParseError::NoError)
        return unreadable(parseError.errorString());
    if (root.value(u"format"_s).toString() != Format || root.value(u"version"_s).toInt() != Version)
        return unreadable(u"notako-csv の目録ではありません"_s);
    for (const QJsonValue &value : root.value(u"files"_s).toArray()) {
        const QJsonObject object = value.toObject();
        // A missing or non-numeric count becomes -1 and is refused below, while 0 rows, an empty
        // table, passes.
        ManifestEntry entry{object.value(u"name"_s).toString(),
                            qint64(object.value(u"rows"_s).toDouble(-1)),
                            qint64(object.value(u"bytes"_s).toDouble(-1)),
                            object.value(u"sha256"_s).toString().toLatin1()};
        if (entry.fileName.isEmpty() || entry.rows < 0 || entry.bytes < 0)
            return unreadable(u"ファイルの記録が欠けています"_s);
        manifest->files.push_back(entry);
    }
    return true;
}

QString checkAgainstManifest(const QString &folder, const ManifestEntry &entry) {
    const QString path = QDir(folder).filePath(entry.fileName);
    QFile file(path);
    const QString changed =
        u"%1 は %2 に記録された書き出しのファイルと違います。別の書き出しのファイルが"
        u"混じっているか、書き出した後に変更されています。変更したファイルを取り込むときは、"
        u"%2 のない別のフォルダーに入れて下さい。"_s.arg(entry.fileName, manifestFileName());
    // Size comes first because it needs no reading: 1201 bytes against a recorded 1200 is refused
    // without hashing.
    if (file.size() != entry.bytes)
        return changed;
    if (!file.open(QIODevice::ReadOnly))
        return u"%1 が読めません: %2"_s.arg(path, file.errorString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return u"%1 が読めません: %2"_s.arg(path, file.errorString());
    // toHex gives lower-case digits and the comparison is exact, so the recorded digest must be
    // lower case too.
    return hash.result().toHex() == entry.sha256 ? QString() : changed;
}

} // namespace CsvTool
