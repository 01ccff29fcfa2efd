#pragma once

#include "Presenter.h"
#include "Value.h"

#include <QPointer>

class MaterialsModel;

// The presenter of the search page: searches the materials model for the
// typed text in the chosen kind of fields, marks in the model every material
// that does not match (each search only looks at what the one before it
// left) and has the materials list show the result. A search that finds
// nothing lists all materials again and, for a typed text, tells how to
// search better.
class SearchPresenter : public Presenter
{
    Q_OBJECT

public:
    explicit SearchPresenter(QObject *parent = nullptr);

    void init() override;

    // The model searched, or null while none is known.
    MaterialsModel *materialsModel() const { return materials; }

public slots:
    void onMaterialsList(Value value);
    void onFind();

private:
    void takeModel(const Value &address);

    // Guarded: a model deleted after it was published is not searched.
    QPointer<MaterialsModel> materials;
};
