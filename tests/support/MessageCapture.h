#pragma once

#include <QString>
#include <QStringList>

// Collects every debug, warning and critical message of the process (from
// any thread) while it exists, and passes none on. One at a time.
class MessageCapture
{
public:
    MessageCapture();
    ~MessageCapture();

    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    QStringList messages() const;
    // The messages that contain `text`.
    QStringList matching(const QString &text) const;
    bool contains(const QString &text) const { return !matching(text).isEmpty(); }
    void clear();
};
