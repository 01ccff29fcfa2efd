#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class FileCreatedDialog;
}

// Tells the user that a file was written, shows its path and offers to open
// the file, or the folder that holds it, with the desktop's default programs.
class FileCreatedDialog : public QDialog
{
    Q_OBJECT

public:
    FileCreatedDialog(const QString &message, const QString &filePath, QWidget *parent = nullptr);
    explicit FileCreatedDialog(QWidget *parent = nullptr);
    ~FileCreatedDialog() override;

    void setMessage(const QString &message);
    // Shows the path with "//" collapsed; the open buttons are enabled only
    // when something exists at the path as given, and open that path.
    void setFilePath(const QString &filePath);

private slots:
    void on_btnOpenFile_released();
    void on_btnOpenFolder_released();

private:
    Ui::FileCreatedDialog *ui;
    // The path as it was given: the shown text is for reading only.
    QString path;
};
