#pragma once

#include <QString>
#include <QWidget>

class QEvent;
class Ui_RMFullData;

// The full data of the current material, as rich text under a row of tool
// buttons: nine scroll to a section of the text, the others open the data
// sheet in the browser, switch between the formatted sheet and the tagged
// text, and open the material's PDF and product page. The text itself comes
// through the text edit's bindings. The page keeps the reader's vertical
// offset from one material to the next and marks the material search text.
class RMFullData : public QWidget
{
    Q_OBJECT

public:
    explicit RMFullData(QWidget *parent = nullptr);
    ~RMFullData() override;

public slots:
    // A new material's text is in: back to the offset read before.
    void onTextChanged();
    void onPosition(int value);
    void onAnchorSyn();
    void onAnchorOdour();
    void onAnchorClass();
    void onAnchorPerf();
    void onAnchorFlav();
    void onAnchorSafe();
    void onAnchorStab();
    void onAnchorRegul();
    void onAnchorNotes();
    // Marks every occurrence of the material search text, black on yellow.
    void onHighlightRmInfo();

protected:
    void changeEvent(QEvent *event) override;

private:
    void scrollToSection(const QString &anchor);

    Ui_RMFullData *form;
    // The last non-zero offset of the text's vertical scroll bar.
    int savedPosition = 0;
    // True while the page sets the scroll bar itself.
    bool restoring = false;
};
