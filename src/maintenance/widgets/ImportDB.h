#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace Ui {
class ImportDB;
}

// The Import Database Wizard page of the function dock: page 1 chooses the
// folder of an older installation, page 2 shows what the scan found and
// starts the import. Its presenter, ImportDBPresenter, does the work.
class ImportDB : public QWidget
{
    Q_OBJECT

public:
    explicit ImportDB(QWidget *parent = nullptr);
    ~ImportDB() override;

    // Asks the user for a folder (parent, title; an empty text when
    // cancelled). Tests replace it to type the answer; null restores the
    // platform's folder chooser.
    using FolderChooser = std::function<QString(QWidget *parent, const QString &title)>;
    static void setFolderChooser(FolderChooser chooser);

private slots:
    void on_btnNext1_pressed();
    void on_btnBack1_pressed();
    void on_btnBack2_pressed();
    void on_btnChooseDirectory_pressed();
    void on_leDirectory_textChanged(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    Ui::ImportDB *ui;
};
