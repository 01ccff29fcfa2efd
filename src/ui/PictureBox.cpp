/*
 * Shows one picture at a time in the form's picture view, taking it from the advertisement table,
 * from a file named by the current material, or from an image handed in directly. The constructor
 * publishes a window width, connects the timers and the view's clicks, then fills the table
 * through onPicDir. Requests and slideshow steps that name a file end in showPicture, which loads
 * it, sets link and tool tip and decides whether the slide timer runs. showScaled does the final
 * drawing and runs again when the view is resized. Folder, widths, link and material name are
 * exchanged through named global values.
 */
#include "PictureBox.h"

#include "Factory.h"
#include "FileContent.h"
#include "FileUtils.h"
#include "HighDpi.h"
#include "LegacyFiles.h"
#include "Logger.h"
#include "MakerTexts.h"
#include "PictureLink.h"
#include "Singleton.h"
#include "Value.h"
#include "ValueRepository.h"
#include "ui_PictureBox.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>

BRELVIK_REGISTER_CLASS(QWidget, PictureBox)

namespace {

// Callers dereference the result unchecked, so the repository has to yield a Value for every name
// used here.
Value *global(const QString &name)
{
    return (*Singleton<ValueRepository>::instance())[name];
}

constexpr int slideInterval = 20000;
constexpr int lateWidthDelay = 3000;
// Far above any picture the folder is meant to hold; a larger file is not read.
constexpr qint64 largestPictureFile = 64 * 1024 * 1024;

// Only the file name counts, not its folder: "1999.jpg" and "abc999.jpg" match, "12.ADS" does not.
bool isOwnPicture(const QString &path)
{
    return QFileInfo(path).fileName().contains(QLatin1String("999"));
}

} // namespace

PictureBox::PictureBox(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::PictureBox)
{
    ui->setupUi(this);
    ui->pictureView->installEventFilter(this);
    slideTimer.setObjectName(QStringLiteral("slideTimer"));
    widthTimer.setObjectName(QStringLiteral("widthTimer"));

    // Written before valueChanged is connected and before onPicDir, so the first setupWidth
    // already finds a width. A screen 1920 wide gives 1916.
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen)
        *global(QStringLiteral("WindowWidth")) = screen->geometry().width() - 4;

    for (QScreen *each : QGuiApplication::screens())
        connect(each, &QScreen::geometryChanged, this, &PictureBox::setupWidth);
    connect(global(QStringLiteral("WindowWidth")),
            QOverload<const Value &>::of(&Value::valueChanged), this, &PictureBox::setupWidth);

    // Assigned, not set: a second click on the same link opens the page again.
    connect(ui->pictureView, &PictureLink::linkClick, this,
            [](const QString &link) { *global(QStringLiteral("URL")) = link; });
    connect(ui->pictureView, &PictureLink::previousClick, this, &PictureBox::showPreviousPicture);
    connect(ui->pictureView, &PictureLink::nextClick, this, &PictureBox::showNextPicture);

    // Connected once for the box's life: every time-out takes one step,
    // however often the slideshow is started again.
    connect(&slideTimer, &QTimer::timeout, this, &PictureBox::showNextPicture);

    onPicDir(global(QStringLiteral("PicDir"))->toString());

    // One more pass after three seconds. It reads the host's address afresh, which matters because
    // no signal connected here tells when that address is set.
    widthTimer.setSingleShot(true);
    widthTimer.setInterval(lateWidthDelay);
    connect(&widthTimer, &QTimer::timeout, this, &PictureBox::setupWidth);
    widthTimer.start();
}

// Defined here because unique_ptr needs the complete Ui::PictureBox to delete it.
PictureBox::~PictureBox() = default;

PictureLink *PictureBox::pictureView() const
{
    return ui->pictureView;
}

// The smallest of the three limits, never below 0. A picture 600 wide on a screen of 1920 under a
// window of 1000 is compared with 956 and then 496, giving 496. A window width of 0 gives -4,
// which is raised to 0.
int PictureBox::fittedWidth(int pictureWidth, int screenWidth, int windowWidth)
{
    int w = pictureWidth;
    if (screenWidth / 2 - 4 < w)
        w = screenWidth / 2 - 4;
    if (windowWidth / 2 - 4 < w)
        w = windowWidth / 2 - 4;
    return qMax(0, w);
}

// The 4 skips the marker itself: in "ab:om:Hi:em:" the text starts at 6 and ends at 8, giving
// "Hi". Without an end marker the text runs to the end of the bytes or to the first zero byte.
QString PictureBox::embeddedToolTip(const QByteArray &bytes)
{
    const int start = bytes.indexOf(":om:") + 4;
    int end = bytes.indexOf(":em:");
    if (end < 0)
        end = bytes.size();
    if (end <= start)
        return QString();
    QByteArray text = bytes.mid(start, end - start);
    const int zero = text.indexOf('\0');
    if (zero >= 0)
        text.truncate(zero);
    return QString::fromUtf8(text);
}

// The global value holds the widget's address as a number. An unset value converts to 0 and so to
// a null pointer, which callers must check for.
QWidget *PictureBox::host() const
{
    return reinterpret_cast<QWidget *>(
        static_cast<quintptr>(global(QStringLiteral("PictureBox"))->variant().toULongLong()));
}

void PictureBox::onPicDir(const QString &dir)
{
    m_widestPicture = 0;
    slideTimer.stop();
    m_pictures.clear();
    m_order.clear();
    m_current = -1;

    QDir folder(dir);
    if (dir.isEmpty() || !folder.exists())
        Logger() << "Pictures directory " << dir << "not found!";

    // An empty name is kept away from QDir, which would take it for the current directory. A
    // folder that does not exist simply lists no files.
    const QFileInfoList files = dir.isEmpty()
        ? QFileInfoList()
        : folder.entryInfoList({ QStringLiteral("*.ADS") }, QDir::Files | QDir::Readable,
                               QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &file : files) {
        // The header gives the width; the picture is decoded only when shown.
        QImageReader reader(file.absoluteFilePath());
        reader.setDecideFormatFromContent(true);
        const QSize size = reader.size();
        if (!reader.canRead() || !size.isValid())
            continue;
        // Names that are not numbers share the key 0, and inserting an existing key replaces its
        // entry. Of several files with one key, the last in name order stays.
        bool isNumber = false;
        int number = file.baseName().toInt(&isNumber);
        if (!isNumber)
            number = 0;
        m_pictures.insert(number, file.absoluteFilePath());
        if (m_widestPicture < size.width())
            m_widestPicture = highDpiMode() ? 2 * size.width() : size.width();
    }

    // With no readable picture the host's present minimum width is used, or 0 without a host.
    if (m_widestPicture < 1) {
        const QWidget *box = host();
        m_widestPicture = m_pictureWidth = box ? box->minimumWidth() : 0;
    } else {
        m_pictureWidth = m_widestPicture;
    }

    // m_current is a position in this list, not a picture number, so both must be renewed whenever
    // the table is.
    m_order = m_pictures.keys();
    m_current = m_order.isEmpty() ? -1 : 0;
    setupWidth();
    startSlideshow();
}

// Above 999 a number names a file, so "1999" becomes "1999.jpg"; up to 999 it is looked up in the
// advertisement table. Other text is taken as a material's file name. Whatever cannot be found,
// empty text included, starts the slideshow.
void PictureBox::onCurrentPicture(const Value &value)
{
    slideTimer.stop();
    const QString text = value.toString();
    bool isNumber = false;
    const int number = text.toInt(&isNumber);

    QString name;
    if (isNumber && number > 999) {
        name = QString::number(number) + QLatin1String(".jpg");
        m_materialPicture.clear();
    } else if (isNumber) {
        m_materialPicture.clear();
        const int found = m_order.indexOf(number);
        if (found >= 0) {
            m_current = found;
            showPicture(m_pictures.value(number));
        } else {
            startSlideshow();
        }
        return;
    } else {
        // The main presenter names a material's picture as it stands after
        // the last "/" of its image address, the "/" included.
        name = text.startsWith(QLatin1Char('/')) ? text.mid(1) : text;
        // Set before showPicture runs, because isDisposablePicture compares the file with it.
        m_materialPicture = name;
    }

    const QString path = fileInPictures(name);
    if (!path.isEmpty())
        showPicture(path);
    else
        startSlideshow();
}

QString PictureBox::fileInPictures(const QString &name) const
{
    // Checked before the name is joined to the folder, so that a path cannot lead elsewhere. An
    // empty name just means no picture and is not logged.
    if (!isPlainPathComponent(name)) {
        if (!name.isEmpty())
            Logger() << "PictureBox: not a picture file name: " << name;
        return QString();
    }
    const QString folder = QDir(global(QStringLiteral("PicDir"))->toString()).canonicalPath();
    if (folder.isEmpty())
        return QString();
    const QString path = findLegacyFile(folder + QLatin1Char('/') + name);
    return QFileInfo(path).isFile() ? path : QString();
}

bool PictureBox::isDisposablePicture(const QString &path) const
{
    const QFileInfo file(path);
    if (file.isSymLink() || !file.isFile())
        return false;
    const QString folder = QDir(global(QStringLiteral("PicDir"))->toString()).canonicalPath();
    // Both sides are canonical, so two spellings of the same folder still compare equal.
    if (folder.isEmpty() || file.absoluteDir().canonicalPath() != folder)
        return false;
    const QString name = file.fileName();
    if (!name.contains(QLatin1String("999")))
        return false;
    static const QRegularExpression numbered(QStringLiteral("^\\d+\\.jpg$"),
                                             QRegularExpression::CaseInsensitiveOption);
    // "1999.jpg" passes by its pattern, while "999.ADS" passes only if it is the material's
    // picture. Case is ignored because the lookup may have found the file under another spelling.
    return numbered.match(name).hasMatch()
        || (!m_materialPicture.isEmpty()
            && name.compare(m_materialPicture, Qt::CaseInsensitive) == 0);
}

void PictureBox::showPicture(const QString &path)
{
    slideTimer.stop();
    PictureLink *view = ui->pictureView;

    const QPixmap picture(path);
    m_source = picture;
    m_sourceFit = Qt::IgnoreAspectRatio;
    showScaled();

    const bool own = isOwnPicture(path);
    // The raw bytes are read besides the pixmap because the tool tip text is embedded in the file.
    const FileContent content = picture.isNull() ? FileContent() : readFile(path, largestPictureFile);
    if (picture.isNull() || !content.ok() || content.bytes.isEmpty()) {
        // A broken picture of a material is removed so that it can be fetched again.
        if (own && isDisposablePicture(path)) {
            Logger() << "PictureBox: removing the broken picture " << path;
            QFile::remove(path);
        }
    } else if (!own) {
        // The base name is the advertisement's number, "12" for "12.ADS".
        view->setLink(MakerTexts::linkRedirectorUrl(QFileInfo(path).baseName())
                          .toString(QUrl::FullyEncoded));
        view->setToolTip(embeddedToolTip(content.bytes));
    } else {
        view->setLink(MakerTexts::productPageAddress(global(QStringLiteral("RMLink"))->toString()));
        view->setToolTip(global(QStringLiteral("CurrentMaterialName"))->toString());
    }

    // A material's own picture stays until something else is shown.
    if (!own)
        slideTimer.start(slideInterval);
}

void PictureBox::startSlideshow()
{
    m_current = m_order.isEmpty() ? -1 : 0;
    if (m_current < 0)
        return;
    showNextPicture();
    // Must follow showNextPicture, since showPicture stops the timer and starts it again only for
    // names without "999".
    slideTimer.start(slideInterval);
}

void PictureBox::showNextPicture()
{
    if (m_current < 0)
        return;
    const QString path = m_pictures.value(m_order.at(m_current));
    m_current = (m_current + 1) % m_order.size();
    showPicture(path);
}

void PictureBox::showPreviousPicture()
{
    if (m_current < 0)
        return;
    const QString path = m_pictures.value(m_order.at(m_current));
    // Adding the size first keeps the position from going negative: with 5 pictures, 0 becomes 4,
    // whereas -1 would mean that there is none.
    m_current = (m_current + m_order.size() - 1) % m_order.size();
    showPicture(path);
}

void PictureBox::setupWidth()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->geometry().width() : 0;
    const int w = fittedWidth(m_pictureWidth, screenWidth,
                              global(QStringLiteral("WindowWidth"))->toString().toInt());
    if (QWidget *box = host()) {
        // Equal minimum and maximum fix the host's width; this widget itself gets only a minimum.
        box->setMinimumWidth(w);
        box->setMaximumWidth(w);
    }
    *global(QStringLiteral("PictureSize")) = w;
    setMinimumWidth(w);
    if (m_current >= 0)
        showPicture(m_pictures.value(m_order.at(m_current)));
}

// Keeps the proportions, unlike showPicture, which stretches to fill the view. Timer, link and
// tool tip are left as they are.
void PictureBox::onPic(const QImage &image)
{
    m_source = QPixmap::fromImage(image);
    m_sourceFit = Qt::KeepAspectRatio;
    showScaled();
}

void PictureBox::showScaled()
{
    PictureLink *view = ui->pictureView;
    if (m_source.isNull()) {
        view->setPixmap(QPixmap());
        return;
    }
    // Scales only for a new source or view size. The fit is not compared, so a change of fit alone
    // would not scale again.
    if (m_source.cacheKey() != m_scaledFrom || view->size() != m_scaledSize) {
        m_scaled = m_source.scaled(view->size(), m_sourceFit, Qt::SmoothTransformation);
        m_scaledFrom = m_source.cacheKey();
        m_scaledSize = view->size();
    }
    view->setPixmap(m_scaled);
}

// The view already has its new size when this event arrives. The event is not consumed, so the
// view still handles it.
bool PictureBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->pictureView && event->type() == QEvent::Resize)
        showScaled();
    return QWidget::eventFilter(watched, event);
}

void PictureBox::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    QWidget::changeEvent(event);
}
