#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The question put before a brief goes to a cloud AI provider: the preview of
// what will be sent and one button per answer of the consent gate.
class CloudConsentDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CloudConsentDialog(const QString &preview, QWidget *parent = nullptr);
    ~CloudConsentDialog() override;

    // 0 send this brief, 1 send for the session, 2 send and stop asking,
    // 3 cancel (also when the dialog was closed without a button).
    int choice() const { return m_choice; }

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void onBrief();
    void onSession();
    void onDontAsk();
    void onCancel();

private:
    void retranslate();

    QLabel *m_intro = nullptr;
    QPlainTextEdit *m_preview = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_dontAsk = nullptr;
    QPushButton *m_session = nullptr;
    QPushButton *m_brief = nullptr;
    int m_choice = 3;
};
