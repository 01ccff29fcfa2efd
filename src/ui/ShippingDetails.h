#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class ShippingDetails;
}

// The modal dialog in which the user edits the name, mailing address, e-mail,
// telephone and fax that sample orders are sent with. It only edits texts:
// whoever opens it reads the five fields after an accepted run. Every field,
// the address too, goes in and comes out as plain text. The dialog restores
// its placement when built and saves it when destroyed.
class ShippingDetails : public QDialog
{
    Q_OBJECT

public:
    ShippingDetails(const QString &name, const QString &address, const QString &email,
                    const QString &phone, const QString &fax, QWidget *parent = nullptr);
    ~ShippingDetails() override;

    QString name() const;
    QString address() const;
    QString email() const;
    QString phone() const;
    QString fax() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    Ui::ShippingDetails *ui;
};
