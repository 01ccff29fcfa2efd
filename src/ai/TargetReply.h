#pragma once

#include <QString>
#include <QVariantMap>

// Reading the structured answer out of a language model's reply text.

// The JSON object the reply holds: the whole reply (white space around it
// allowed), else the first fenced block ("```", an optional "json" tag in any
// letter case, the block, "```"). An empty map when neither is an object.
QVariantMap jsonObjectInReply(const QString &reply);

// The odour target of a chat reply, read as tolerantly as possible: the JSON
// object of jsonObjectInReply with all its members and types; failing that,
// the target's text fields picked out one by one from quoted "name": "value"
// pairs (a value cut off at the end of the reply runs to the end, escapes are
// not decoded), with each notes list freed of blanks and repeats and kept to
// twelve notes. An empty map when nothing was found.
QVariantMap parseTargetReply(const QString &reply);
