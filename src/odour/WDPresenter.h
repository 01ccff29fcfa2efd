#pragma once

#include "Presenter.h"
#include "Value.h"

#include <QModelIndex>
#include <QString>

class GODGridModel;
class ODWModel;

// The presenter of the wizard definitions page: lists the odour-design
// wizard's definitions (model "ODDefinitionsList"), shows the profile of the
// selected one in the grid "GODGrid", and creates, scales to 100, saves and
// removes definitions through the small-files store.
class WDPresenter : public Presenter
{
    Q_OBJECT

public:
    explicit WDPresenter(QObject *parent = nullptr);

    void init() override;

    // The name of the selected definition; empty when none is selected.
    QString definitionName() const { return name; }

    // Whether `name` may become a definition: not empty after trimming, no
    // "/" or "\\" (the settings file would take it for a path of groups), and
    // not one of the definitions file's own groups.
    static bool isUsableName(const QString &name);

private slots:
    void onSelectedDefinition(Value v);
    void onSelectedDefinition(QModelIndex index);
    void onDataChanged();
    void onNewDefinition();
    void onSaveDefinition();
    void onRemoveDefinition();
    void on100();
    void createDefinition(QString name);
    void removeDefinition();

private:
    void setStatus(const QString &text);

    GODGridModel *grid = nullptr;
    ODWModel *list = nullptr;
    QString name;
};
