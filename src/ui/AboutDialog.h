#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class AboutDialog;
}

// The program's logo, name and version, the date and time of the build, the
// source revision and a link to the maker's web site. A left click on the
// link opens the site in the desktop's browser.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget *parent = nullptr);
    ~AboutDialog() override;

public slots:
    // Opens the maker's web site.
    void showUrl();
    // The build stamp "yyMMddHHmm" (blanks read as zeros) and the revision,
    // written into the build line.
    void onBuilt(QString built);

protected:
    void changeEvent(QEvent *event) override;

private:
    // The texts the dialog writes over the form's own.
    void applyTexts();

    Ui::AboutDialog *ui;
};
