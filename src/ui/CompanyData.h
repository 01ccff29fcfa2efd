#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>

namespace Ui {
class CompanyData;
}

// The company name and web site that the formula printouts carry. The
// dialog only edits them: whoever opens it stores the results.
class CompanyData : public QDialog
{
    Q_OBJECT

public:
    CompanyData(const QString &name, const QString &website, QWidget *parent = nullptr);
    ~CompanyData() override;

    // The name as typed (not trimmed).
    QString companyName() const;
    // The web site parsed tolerantly: a text without a scheme stays as typed.
    QUrl companyWebsite() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    Ui::CompanyData *ui;
};
