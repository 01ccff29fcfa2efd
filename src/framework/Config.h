#pragma once

#include <QObject>
#include <QSettings>
#include <QString>

#include <memory>

class QPoint;
class QWidget;

// Organisation and application under which the program keeps its settings in
// the platform's per-user store.
extern const char BrelvikOrganization[];
extern const char BrelvikApplication[];

// The non-template work of Config, shared by every instance of the template.
// saveWindow and restoreWindow need QWidget and are defined in the widgets
// library (framework_widgets): code that places windows links it.
namespace ConfigDetail {
void saveWindow(QSettings &settings, QWidget *widget);
void restoreWindow(QSettings &settings, QWidget *widget);
// The saved position of a window, or, when its 80 x 24 corner lies off every
// screen, the primary screen's available top-left corner moved by (40, 40).
QPoint visiblePosition(const QPoint &saved);
} // namespace ConfigDetail

// The settings store: the native per-user settings of `organization` /
// `application`, or, once setUseIni(true) and setIniPath() were called (portable
// mode), the INI file at that path. Every operation builds its own QSettings and
// drops it before returning, so each write is on disk when the call ends.
template<const char *organization, const char *application> class Config : public QObject
{
public:
    explicit Config(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    // A fresh settings object over the current store.
    std::unique_ptr<QSettings> settings() const
    {
        if (m_useIni)
            return std::make_unique<QSettings>(m_iniPath, QSettings::IniFormat);
        return std::make_unique<QSettings>(QString::fromLatin1(organization),
                                           QString::fromLatin1(application));
    }

    bool usesIni() const { return m_useIni; }
    void setUseIni(bool useIni) { m_useIni = useIni; }
    QString iniPath() const { return m_iniPath; }
    void setIniPath(const QString &path) { m_iniPath = path; }

    // Geometry, position and (main windows) state and dock widgets, stored
    // under the widget's object name + "_geometry", "_position", "_state".
    void restoreWindow(QWidget *widget) const { ConfigDetail::restoreWindow(*settings(), widget); }
    void saveWindow(QWidget *widget) const { ConfigDetail::saveWindow(*settings(), widget); }

private:
    bool m_useIni = false;
    QString m_iniPath;
};

// The program's own store, BrelvikConfig, comes with this header.
#include "BrelvikConfig.h"
