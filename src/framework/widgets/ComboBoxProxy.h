#pragma once

#include <QObject>
#include <QString>

class QComboBox;
class Presenter;
class Value;

// Binds a combo box to the presenter's Values V + "Text", V + "Index",
// V + "Add", V + "Enabled" and its Command V + "Clear".
class ComboBoxProxy : public QObject
{
    Q_OBJECT

public:
    ComboBoxProxy(QComboBox *comboBox, Presenter *presenter, const QString &name);

private slots:
    void addItem(const QString &text);
    void indexChanged();

private:
    QComboBox *comboBox;
    Value *textValue;
};
