#pragma once

#include <QWidget>

class QEvent;
class Ui_GraphicOdourDisplay;

// The odour-over-time page of the function dock: the chart of the current
// formula column's odour profile, the slider and field of the hours elapsed on
// the strip, the Auto Elapse button and the impact and life labels. Its data
// work is done by OdourPresenter, which the form names; the page itself only
// switches the chart between pie and bars.
class GraphicOdourDisplay : public QWidget
{
    Q_OBJECT

public:
    explicit GraphicOdourDisplay(QWidget *parent = nullptr);
    ~GraphicOdourDisplay() override;

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void on_rbPie_toggled(bool checked);
    void on_rbBar_toggled(bool checked);

private:
    Ui_GraphicOdourDisplay *form;
};
