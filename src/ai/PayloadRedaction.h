#pragma once

#include <QRegularExpression>
#include <QStringList>
#include <QVariant>

// Removes the business fields that must not leave the machine (supplier,
// stock and order references, prices, memos, record identities) from a
// context payload and masks every UUID found in its texts. Keys compare
// exactly. Maps and hashes lose the listed keys at every depth; lists and
// string lists keep their length and order. Safe to call from any thread.

// The standard list of keys removed from every payload.
QStringList redactionKeys();

// The UUID pattern replaced by "[redacted-id]" in every text.
const QRegularExpression &redactionIdPattern();

// `text` with every match of the UUID pattern replaced by "[redacted-id]".
QString redactIdentifiers(const QString &text);

QVariantMap redactPayload(const QStringList &keys, const QVariantMap &map);
QVariant redactValue(const QStringList &keys, const QVariant &value);
QVariantList redactList(const QStringList &keys, const QVariantList &list);
