#pragma once

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

class PictureLink;
class Value;

namespace Ui {
class PictureBox;
}

// The top dock's picture page: the picture of the current material when it
// has one, otherwise a slideshow of the advertisement pictures ("<n>.ADS") of
// the pictures folder, one every 20 seconds. It also fixes the width of its
// host, the top dock's page stack, to the widest advertisement picture within
// half the screen and half the main window.
class PictureBox : public QWidget
{
    Q_OBJECT

public:
    explicit PictureBox(QWidget *parent = nullptr);
    ~PictureBox() override;

    // The host's width for pictures `pictureWidth` wide on a screen
    // `screenWidth` wide under a main window `windowWidth` wide.
    static int fittedWidth(int pictureWidth, int screenWidth, int windowWidth);

    // The text a picture file carries between ":om:" and ":em:", cut at the
    // first zero byte.
    static QString embeddedToolTip(const QByteArray &bytes);

    // For tests: the advertisement pictures by number, and the widths.
    const QHash<int, QString> &pictures() const { return m_pictures; }
    int widestPicture() const { return m_widestPicture; }
    int pictureWidth() const { return m_pictureWidth; }
    PictureLink *pictureView() const;

public slots:
    void showNextPicture();
    void showPreviousPicture();
    void onCurrentPicture(const Value &value);
    void setupWidth();
    void onPic(const QImage &image);
    void onPicDir(const QString &dir);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showPicture(const QString &path);
    // Shows m_source scaled to the view's present size.
    void showScaled();
    void startSlideshow();
    // The file named `name` in the pictures folder, looked up ignoring case;
    // empty when `name` is no plain file name or no such file is there.
    QString fileInPictures(const QString &name) const;
    // Whether a picture that failed to load may be deleted, so that it can be
    // fetched again: a regular file directly in the pictures folder whose
    // name holds "999" and is a numbered ".jpg" or the material's own picture.
    bool isDisposablePicture(const QString &path) const;
    QWidget *host() const;

    std::unique_ptr<Ui::PictureBox> ui;
    // Children, found by name: tests fire them by hand.
    QTimer slideTimer { this };
    QTimer widthTimer { this };
    QHash<int, QString> m_pictures;
    // The pictures' numbers in the table's own order, and the position of the
    // one the next step shows (-1: none).
    QList<int> m_order;
    int m_current = -1;
    int m_widestPicture = 0;
    int m_pictureWidth = 0;
    // The file name the current material's picture goes by, when it has one.
    QString m_materialPicture;
    // The last picture shown, scaled to the view, with the picture's cache key
    // and the size it was scaled to: the start shows one picture several
    // times over, and scaling is the costly part.
    QPixmap m_scaled;
    qint64 m_scaledFrom = 0;
    QSize m_scaledSize;
    // The picture shown as it was read, and how it is fitted to the view: it
    // is scaled again whenever the view changes its size, so that a picture
    // scaled for a wider view is never cut at both ends.
    QPixmap m_source;
    Qt::AspectRatioMode m_sourceFit = Qt::IgnoreAspectRatio;
};
