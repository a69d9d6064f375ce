#pragma once
// Strict UTF-8 for text that comes from outside (files, datagrams, CAT blocks): a malformed or cut-off
// sequence fails the whole text instead of being repaired with replacement characters.

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace qm::Utf8Text {

enum class InitialBom {
    Drop, // a byte-order mark at the very start is no text (the start of a file)
    Keep, // it is a character like any other
};

std::optional<QString> decode(QByteArrayView bytes, InitialBom bom);

// Why a file can't be read as text, in the words the operator sees in an alert.
QString openErrorText(const QString& path);
QString encodingErrorText(const QString& path);
// The file opened but its bytes could not be read.
QString readErrorText(const QString& path);

} // namespace qm::Utf8Text
