#pragma once

#include <QImage>
#include <QList>
#include <QString>

// The advertisement pictures of the shared folder's "pic/": banners of the
// program's own, drawn in the splash picture's beige and brown, each written
// as "<n>.ADS", PNG data with its tool tip appended between ":om:" and ":em:"
// as the picture box reads it.
class ShippedPictures
{
public:
    struct Picture
    {
        int number;
        QString headline;
        QString line;
        QString toolTip;
    };

    static constexpr int Width = 600;
    static constexpr int Height = 140;

    static QList<Picture> pictures();
    // The banner of `picture`; needs a GUI application for its fonts.
    static QImage draw(const Picture &picture);
    // Writes every picture into `folder`; false with the reason in `error`.
    static bool write(const QString &folder, QString *error);
};
