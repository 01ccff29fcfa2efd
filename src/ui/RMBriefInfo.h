#pragma once

#include <QFrame>
#include <QStandardItemModel>
#include <QString>

#include "Value.h"

class QEvent;
class Ui_RMBriefInfo;

// The brief information of the current material in the top dock: name,
// description, stock reference, impact and life, use levels and price (each
// a label bound to its Value), and a pie of the odour profile. Each profile
// model the main presenter publishes is copied into the panel's own model;
// the publisher keeps and releases its models. When the material has a page
// on the maker's web site the name acts as a link to it.
class RMBriefInfo : public QFrame
{
    Q_OBJECT

public:
    explicit RMBriefInfo(QWidget *parent = nullptr);
    ~RMBriefInfo() override;

    // The link id of the current material's page, shared by every panel.
    static QString productLinkId();
    // The copy of the current profile that the chart shows.
    const QStandardItemModel *profileModel() const { return &model; }

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void onOdosetsModel(Value v);
    void onRMLink(QString text);

private:
    void applyHighDpiSizes();

    Ui_RMBriefInfo *form;
    QStandardItemModel model;
};
