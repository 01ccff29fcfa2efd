#pragma once

#include "Property.h"

#include <QJsonObject>

// Any record with named fields as a JSON object and back, one entry per field
// under the field's name; the JSON form is chosen by the field's value type.
// A formula's lines become an array of {"M": material object, "Q": amount}.
//
// Reading writes every field the record knows, present in the object or not:
// a missing or mistyped value reads as the zero value of its type (0, false,
// an empty text, a null date-time, an emptied list). Only the odour profile
// keeps the classes the object does not name. Whole numbers are read within
// the signed 32-bit range only; anything else reads as 0.
QJsonObject propertiesToJson(const PropertyTable &properties);
void propertiesFromJson(const PropertyTable &properties, const QJsonObject &object);
