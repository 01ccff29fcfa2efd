#pragma once

#include <QString>

// Messages for the user without a widget: the main window watches the
// caption and text Values and shows the message. The caption is set first, so
// it is in place when the text arrives; every call shows, even a repeated one.
void showError(const QString &caption, const QString &text);
void showInfo(const QString &caption, const QString &text);

// 71 equals signs and a line end: the rule of the monospaced printouts.
extern const QString reportSeparatorLine;

// The printout banners: a centred bold line with the user's name and company,
// and one with the company's web site, each between rules. The names are
// escaped, since the banners are rendered as HTML.
QString reportHeader();
QString reportFooter();
